#pragma once

enum class AblaufArt { lied, lesung };

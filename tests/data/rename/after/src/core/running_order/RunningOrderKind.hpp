#pragma once

enum class RunningOrderKind { song, reading };

#pragma once

// What a speaker's badge is drawn from: the eight card colours and a card's initial. The
// badge itself is SpeakerFace.qml; these stay here so the rules are tested without a view.

#include <QColor>
#include <QString>

namespace kelvane {

// The palette entry of `colour & 7`: 8 is entry 0, 9 entry 1, −1 entry 7.
QColor speakerColour(long long colour);

// The name without spaces and tabs at either end; line breaks stay.
QString speakerNameTrimmed(const QString& name);

// The first character (a whole grapheme) of the trimmed name in upper case; "?" for none.
QString speakerInitials(const QString& name);

} // namespace kelvane

#pragma once

// The interface texts of the desktop application are German and are the keys of one
// translation context; the English file (src/app/i18n/kelvane_en.ts) supplies the wording, and
// a key without an entry shows unchanged. QML looks up the same context with
// qsTranslate("Kelvane", …).
//
// A text composed with a number or a name has no entry of its own: when the whole text has
// none, it is matched against the patterns of UiPattern.cpp ("Online live · %n Handys"), and the
// matching pattern's English is filled with the text's parts.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace kelvane {

inline constexpr const char* uiContext = "Kelvane";

QString uiText(const char* german);
QString uiText(const std::string& german);
QString uiText(const QString& german);
// Each entry of a list looked up on its own, for lists whose entries may hold the separator
// they are joined with.
QStringList uiTexts(const std::vector<std::string>& germans);

} // namespace kelvane

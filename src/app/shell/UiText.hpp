#pragma once

// The interface texts of the desktop application are German and are the keys of one
// translation context; the English file (src/app/i18n/kelvane_en.ts) supplies the wording, and
// a key without an entry shows unchanged. QML looks up the same context with
// qsTranslate("Kelvane", …).

#include <QCoreApplication>
#include <QString>
#include <string>

namespace kelvane {

inline constexpr const char* uiContext = "Kelvane";

inline QString uiText(const char* german) { return QCoreApplication::translate(uiContext, german); }
inline QString uiText(const std::string& german) { return QCoreApplication::translate(uiContext, german.c_str()); }

} // namespace kelvane

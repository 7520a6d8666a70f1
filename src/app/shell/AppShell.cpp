/*
 * Looks up command-line flags, keeps the update's relaunch flag behind a mutex for use across
 * threads, and translates change-history notices by splitting them into title and ending.
 */
#include "app/shell/AppShell.hpp"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <mutex>

namespace kelvane {

std::optional<std::string> commandLineValue(const std::vector<std::string>& arguments, std::string_view flag)
{
    // With {"app", "--a", "--b"}, the value of "--a" is "--b": the next argument is taken even if
    // it looks like a flag.
    auto it = std::find(arguments.begin(), arguments.end(), flag);
    if (it == arguments.end() || std::next(it) == arguments.end()) return std::nullopt;
    return *std::next(it);
}

bool commandLineHas(const std::vector<std::string>& arguments, std::string_view flag)
{
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

namespace {
std::mutex relaunchMutex;
bool relaunchFlag = false;

std::string shellTranslated(const std::string& text)
{
    return QCoreApplication::translate("Verlauf", text.c_str()).toStdString();
}
} // namespace

void UpdaterRelaunch::set(bool relaunching)
{
    std::lock_guard lock(relaunchMutex);
    relaunchFlag = relaunching;
}

bool UpdaterRelaunch::requested()
{
    std::lock_guard lock(relaunchMutex);
    return relaunchFlag;
}

std::string verlaufHinweisLokalisiert(const std::string& hinweis)
{
    for (const std::string ending : {" rückgängig gemacht", " wiederholt"}) {
        // The size check demands a title before the ending; a notice that is only the ending is
        // translated whole below.
        if (hinweis.size() > ending.size() && hinweis.ends_with(ending)) {
            // "Titel wiederholt" is looked up as "Titel" and "%1 wiederholt", so each title needs
            // one translation for undo and redo together. A text without a translation comes back
            // unchanged.
            const std::string titel = shellTranslated(hinweis.substr(0, hinweis.size() - ending.size()));
            // The pattern keeps the title in place in languages that put it elsewhere.
            const std::string pattern = shellTranslated("%1" + ending);
            return QString::fromStdString(pattern).arg(QString::fromStdString(titel)).toStdString();
        }
    }
    return shellTranslated(hinweis);
}

} // namespace kelvane

#include "server/control/SessionControlTarget.hpp"

#include "core/control/ControlError.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

SessionControlTarget::Task<void> SessionControlTarget::perform(ControlCommand command)
{
    using Kind = ControlCommand::Kind;
    switch (command.kind) {
    case Kind::scene: co_await control_->setScene(command.sceneValue); break;
    case Kind::language: co_await control_->setLanguage(command.text, command.on); break;
    case Kind::voice: throw ControlError::unsupported("voice");
    case Kind::glossaryAdd: {
        const std::string term(text::trim(command.text));
        if (term.empty()) throw ControlError::badArgument("Begriff fehlt");
        auto entries = co_await glossary_->glossary();
        const std::string key = text::foldCase(term);
        for (const auto& entry : entries)
            if (text::foldCase(entry.term) == key) co_return;
        GlossaryEntry added;
        added.term = term;
        entries.push_back(std::move(added));
        co_await glossary_->setGlossary(std::move(entries));
        break;
    }
    case Kind::recording: co_await control_->setRecording(command.on); break;
    case Kind::hints: co_await control_->setHints(command.text); break;
    case Kind::start: co_await control_->start(); break;
    case Kind::pause: co_await control_->pause(); break;
    case Kind::resume: co_await control_->resume(); break;
    case Kind::stop: co_await control_->stop(); break;
    case Kind::toggleLive:
    case Kind::toggleSong: {
        const SessionInfo current = co_await status_->status();
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        const ControlCommand concrete = command.resolved(current);
        co_await perform(concrete);
        break;
    }
    }
}

SessionControlTarget::Task<SessionInfo> SessionControlTarget::status() { co_return co_await status_->status(); }

} // namespace kelvane

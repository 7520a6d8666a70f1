#include "app/speakers/SpeakerStrip.hpp"

#include <set>

#include "app/base/UiText.hpp"
#include "app/speakers/SpeakerFace.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

QString stripText(const char* german) { return uiText(german); }

bool stripHidden(const SpeakerCardInfo& karte) { return karte.hidden.value_or(false); }

} // namespace

long long speakerColourIndex(const std::vector<SpeakerCardInfo>& karten, const SpeakerCardInfo& karte)
{
    if (karte.color) return *karte.color;
    for (std::size_t i = 0; i < karten.size(); ++i)
        if (karten[i].id == karte.id) return static_cast<long long>(i % 8);
    return 0;
}

QString speakerVoiceText(const SpeakerCardInfo& karte)
{
    if (!karte.elevenVoiceID.empty()) {
        if (karte.appClones)
            for (const auto& klon : *karte.appClones)
                if (klon.assigned) return QString::fromStdString(klon.name);
        return stripText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon"));
    }
    if (karte.gender == "female") return stripText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
    return stripText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"));
}

QString speakerCardsRow(const SpeakerCardInfo& karte, const std::string& modus,
                        const std::optional<std::string>& aktuellID)
{
    if (modus == "auto" && aktuellID == karte.id)
        return stripText(QT_TRANSLATE_NOOP("Kelvane", "von Automatik erkannt"));
    return karte.enrolled ? stripText(QT_TRANSLATE_NOOP("Kelvane", "eingelernt"))
                          : stripText(QT_TRANSLATE_NOOP("Kelvane", "nicht eingelernt"));
}

QString speakerPhotoAddress(const SpeakerCardInfo& karte, const SpeakerPhotoAddresses& photos)
{
    if (!karte.photo) return {};
    auto it = photos.find(*karte.photo);
    return it != photos.end() ? it->second : QString();
}

std::vector<SpeakerTile> speakerTiles(const std::vector<SpeakerCardInfo>& karten, const std::string& modus,
                                      const std::optional<std::string>& aktuellID, const SpeakerPhotoAddresses& photos)
{
    std::vector<SpeakerTile> out;
    out.reserve(karten.size() + 3);
    SpeakerTile automatic;
    automatic.modus = "auto";
    automatic.art = SpeakerTile::Kind::automatic;
    automatic.name = stripText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch"));
    automatic.stimme = stripText(QT_TRANSLATE_NOOP("Kelvane", "folgt dem Sprecher"));
    automatic.zeile = stripText(QT_TRANSLATE_NOOP("Kelvane", "App schaltet selbst um"));
    automatic.aktiv = modus == "auto";
    automatic.hervorheben = true;
    out.push_back(std::move(automatic));
    for (const auto& karte : karten) {
        if (stripHidden(karte)) continue;
        SpeakerTile k;
        k.modus = karte.id;
        k.art = SpeakerTile::Kind::karte;
        k.name = QString::fromStdString(karte.name);
        k.stimme = speakerVoiceText(karte);
        k.zeile = speakerCardsRow(karte, modus, aktuellID);
        k.aktiv = modus == karte.id;
        k.bearbeitbar = true;
        k.initiale = speakerInitials(k.name);
        k.farbe = speakerColourIndex(karten, karte);
        k.foto = speakerPhotoAddress(karte, photos);
        out.push_back(std::move(k));
    }
    for (const bool mann : {true, false}) {
        SpeakerTile k;
        k.modus = mann ? "male" : "female";
        k.art = mann ? SpeakerTile::Kind::mann : SpeakerTile::Kind::frau;
        k.name = mann ? stripText(QT_TRANSLATE_NOOP("Kelvane", "Mann spricht"))
                      : stripText(QT_TRANSLATE_NOOP("Kelvane", "Frau spricht"));
        k.stimme = mann ? stripText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"))
                        : stripText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
        k.zeile = stripText(QT_TRANSLATE_NOOP("Kelvane", "ohne Karte"));
        k.aktiv = modus == k.modus;
        out.push_back(std::move(k));
    }
    return out;
}

std::vector<const SpeakerCardInfo*> speakerHidden(const std::vector<SpeakerCardInfo>& karten)
{
    std::vector<const SpeakerCardInfo*> out;
    for (const auto& karte : karten)
        if (stripHidden(karte)) out.push_back(&karte);
    return out;
}

QString speakerHeadExtra(const std::string& modus, const std::optional<std::string>& aktuellName)
{
    if (!aktuellName) return {};
    const QString name = QString::fromStdString(*aktuellName);
    if (modus == "auto") return stripText(QT_TRANSLATE_NOOP("Kelvane", "· erkannt: ")) + name;
    return QStringLiteral("· ") + name;
}

QString speakerSwitchHint(const std::string& modus, const std::vector<SpeakerCardInfo>& karten)
{
    QString label;
    if (modus == "auto")
        label = stripText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch"));
    else if (modus == "male")
        label = stripText(QT_TRANSLATE_NOOP("Kelvane", "Mann spricht"));
    else if (modus == "female")
        label = stripText(QT_TRANSLATE_NOOP("Kelvane", "Frau spricht"));
    else {
        label = QString::fromStdString(modus);
        for (const auto& karte : karten)
            if (karte.id == modus) {
                label = QString::fromStdString(karte.name);
                break;
            }
    }
    return stripText(QT_TRANSLATE_NOOP("Kelvane", "Ab jetzt: ")) + label +
           stripText(QT_TRANSLATE_NOOP("Kelvane", " – gilt für alles, was ab dem Klick reinkommt."));
}

std::vector<SpeakerVoiceChoice> speakerVoicesList(const std::vector<SpeakerCardInfo>& karten, const std::string& id)
{
    std::vector<SpeakerVoiceChoice> out{
        {"male", stripText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme (Standard)"))},
        {"female", stripText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme (Standard)"))},
    };
    const SpeakerCardInfo* karte = nullptr;
    for (const auto& k : karten)
        if (k.id == id) {
            karte = &k;
            break;
        }
    if (!karte) return out;
    std::set<std::string> listed;
    if (karte->appClones)
        for (const auto& klon : *karte->appClones) {
            if (!listed.insert(klon.voiceID).second) continue;
            out.push_back({"klon:" + klon.voiceID,
                           stripText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon: ")) + QString::fromStdString(klon.name)});
        }
    if (!karte->elevenVoiceID.empty() && !listed.contains(karte->elevenVoiceID))
        out.push_back(
            {"klon:" + karte->elevenVoiceID, stripText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon (zugewiesen)"))});
    return out;
}

SpeakerDraft speakerDraftOff(const std::vector<SpeakerCardInfo>& karten, const SpeakerCardInfo& karte,
                             const SpeakerPhotoAddresses& photos)
{
    SpeakerDraft e;
    e.id = karte.id;
    e.name = QString::fromStdString(karte.name);
    e.farbe = static_cast<int>(speakerColourIndex(karten, karte));
    if (!karte.elevenVoiceID.empty())
        e.stimme = "klon:" + karte.elevenVoiceID;
    else
        e.stimme = karte.gender == "female" ? "female" : "male";
    e.sichtbar = !karte.hidden.value_or(false);
    const QString foto = speakerPhotoAddress(karte, photos);
    if (!foto.isEmpty()) e.foto = foto;
    return e;
}

SpeakerDraft speakerDraftNew(const std::vector<SpeakerCardInfo>& karten)
{
    SpeakerDraft e;
    e.farbe = static_cast<int>(karten.size() % 8);
    return e;
}

std::optional<std::string> speakerStoreRequest(const SpeakerDraft& draft)
{
    JSON anfrage = JSON::object();
    anfrage["name"] = speakerNameTrimmed(draft.name).toStdString();
    anfrage["color"] = draft.farbe;
    anfrage["hidden"] = !draft.sichtbar;
    if (!draft.id.empty()) anfrage["id"] = draft.id;
    constexpr std::string_view klon = "klon:";
    if (draft.stimme.starts_with(klon)) {
        anfrage["elevenVoiceID"] = draft.stimme.substr(klon.size());
    } else {
        anfrage["elevenVoiceID"] = "";
        anfrage["gender"] = draft.stimme;
    }
    try {
        return anfrage.dump();
    } catch (const JSON::exception&) {
        // Text that is no UTF-8 cannot be sent; the editor says "Nicht gespeichert".
        return std::nullopt;
    }
}

std::optional<std::string> speakerViewRequest(const SpeakerCardInfo& karte, bool sichtbar)
{
    const JSON anfrage{{"id", karte.id}, {"name", karte.name}, {"hidden", !sichtbar}};
    try {
        return anfrage.dump();
    } catch (const JSON::exception&) {
        return std::nullopt;
    }
}

} // namespace kelvane

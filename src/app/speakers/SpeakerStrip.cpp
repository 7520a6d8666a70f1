/*
 * Derives the bar's tiles, its texts, the editor's drafts and the request bodies from the card
 * list, keeping no state of its own. The mode runs through as a plain string, compared with
 * "auto", "male", "female" and the card ids. A voice travels the same way from the choice list
 * through the draft into the request: "male", "female" or "klon:" plus a voice ID, so list, draft
 * and request must agree on that prefix.
 */
#include "app/speakers/SpeakerStrip.hpp"

#include <set>

#include "app/base/UiText.hpp"
#include "app/speakers/SpeakerFace.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

QString stripText(const char* german) { return uiText(german); }

bool stripHidden(const SpeakerCardInfo& card) { return card.hidden.value_or(false); }

} // namespace

long long speakerColourIndex(const std::vector<SpeakerCardInfo>& cards, const SpeakerCardInfo& card)
{
    // A stored colour is returned unreduced, so 9 stays 9 until speakerColour masks it. Without
    // one the card is found by id, so `card` may be a copy; an id not in the list gives 0.
    if (card.color) return *card.color;
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i].id == card.id) return static_cast<long long>(i % 8);
    return 0;
}

QString speakerVoiceText(const SpeakerCardInfo& card)
{
    // A clone voice outranks the gender. The name comes from the first clone flagged as assigned,
    // which is not compared with elevenVoiceID.
    if (!card.elevenVoiceID.empty()) {
        if (card.appClones)
            for (const auto& clone : *card.appClones)
                if (clone.assigned) return QString::fromStdString(clone.name);
        return stripText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon"));
    }
    // Every gender other than "female" reads as the male voice; speakerDraftOff falls back the
    // same way, so tile and editor agree.
    if (card.gender == "female") return stripText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
    return stripText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"));
}

QString speakerCardsRow(const SpeakerCardInfo& card, const std::string& mode,
                        const std::optional<std::string>& currentCardID)
{
    // An empty currentCardID equals no id, so without a recognised card each row falls through to
    // its enrolment state.
    if (mode == "auto" && currentCardID == card.id)
        return stripText(QT_TRANSLATE_NOOP("Kelvane", "von Automatik erkannt"));
    return card.enrolled ? stripText(QT_TRANSLATE_NOOP("Kelvane", "eingelernt"))
                         : stripText(QT_TRANSLATE_NOOP("Kelvane", "nicht eingelernt"));
}

QString speakerPhotoAddress(const SpeakerCardInfo& card, const SpeakerPhotoAddresses& photos)
{
    if (!card.photo) return {};
    auto it = photos.find(*card.photo);
    return it != photos.end() ? it->second : QString();
}

std::vector<SpeakerTile> speakerTiles(const std::vector<SpeakerCardInfo>& cards, const std::string& mode,
                                      const std::optional<std::string>& currentCardID,
                                      const SpeakerPhotoAddresses& photos)
{
    std::vector<SpeakerTile> out;
    // Three more than the cards: automatic, man and woman.
    out.reserve(cards.size() + 3);
    SpeakerTile automatic;
    automatic.mode = "auto";
    automatic.kind = SpeakerTile::Kind::automatic;
    automatic.name = stripText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch"));
    automatic.voice = stripText(QT_TRANSLATE_NOOP("Kelvane", "folgt dem Sprecher"));
    automatic.row = stripText(QT_TRANSLATE_NOOP("Kelvane", "App schaltet selbst um"));
    automatic.active = mode == "auto";
    automatic.highlight = true;
    out.push_back(std::move(automatic));
    for (const auto& card : cards) {
        // When the chosen mode is the id of a hidden card, no tile is active.
        if (stripHidden(card)) continue;
        SpeakerTile k;
        k.mode = card.id;
        k.kind = SpeakerTile::Kind::card;
        k.name = QString::fromStdString(card.name);
        k.voice = speakerVoiceText(card);
        k.row = speakerCardsRow(card, mode, currentCardID);
        k.active = mode == card.id;
        k.editable = true;
        k.initial = speakerInitials(k.name);
        // Gets the full list, not just the shown cards, so hiding one card does not shift the
        // colours of those after it.
        k.colour = speakerColourIndex(cards, card);
        k.photo = speakerPhotoAddress(card, photos);
        out.push_back(std::move(k));
    }
    for (const bool male : {true, false}) {
        SpeakerTile k;
        k.mode = male ? "male" : "female";
        k.kind = male ? SpeakerTile::Kind::male : SpeakerTile::Kind::female;
        k.name = male ? stripText(QT_TRANSLATE_NOOP("Kelvane", "Mann spricht"))
                      : stripText(QT_TRANSLATE_NOOP("Kelvane", "Frau spricht"));
        k.voice = male ? stripText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme"))
                       : stripText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme"));
        k.row = stripText(QT_TRANSLATE_NOOP("Kelvane", "ohne Karte"));
        k.active = mode == k.mode;
        out.push_back(std::move(k));
    }
    return out;
}

// The pointers lead into `cards`, so they hold only while that vector lives and is not changed.
std::vector<const SpeakerCardInfo*> speakerHidden(const std::vector<SpeakerCardInfo>& cards)
{
    std::vector<const SpeakerCardInfo*> out;
    for (const auto& card : cards)
        if (stripHidden(card)) out.push_back(&card);
    return out;
}

QString speakerHeadExtra(const std::string& mode, const std::optional<std::string>& currentCardName)
{
    if (!currentCardName) return {};
    const QString name = QString::fromStdString(*currentCardName);
    if (mode == "auto") return stripText(QT_TRANSLATE_NOOP("Kelvane", "· erkannt: ")) + name;
    return QStringLiteral("· ") + name;
}

QString speakerSwitchHint(const std::string& mode, const std::vector<SpeakerCardInfo>& cards)
{
    QString label;
    if (mode == "auto")
        label = stripText(QT_TRANSLATE_NOOP("Kelvane", "Automatisch"));
    else if (mode == "male")
        label = stripText(QT_TRANSLATE_NOOP("Kelvane", "Mann spricht"));
    else if (mode == "female")
        label = stripText(QT_TRANSLATE_NOOP("Kelvane", "Frau spricht"));
    else {
        // The bare id stands in as the label when no card matches the mode.
        label = QString::fromStdString(mode);
        for (const auto& card : cards)
            if (card.id == mode) {
                label = QString::fromStdString(card.name);
                break;
            }
    }
    return stripText(QT_TRANSLATE_NOOP("Kelvane", "Ab jetzt: ")) + label +
           stripText(QT_TRANSLATE_NOOP("Kelvane", " – gilt für alles, was ab dem Klick reinkommt."));
}

std::vector<SpeakerVoiceChoice> speakerVoicesList(const std::vector<SpeakerCardInfo>& cards, const std::string& id)
{
    std::vector<SpeakerVoiceChoice> out{
        {"male", stripText(QT_TRANSLATE_NOOP("Kelvane", "Männerstimme (Standard)"))},
        {"female", stripText(QT_TRANSLATE_NOOP("Kelvane", "Frauenstimme (Standard)"))},
    };
    const SpeakerCardInfo* card = nullptr;
    for (const auto& k : cards)
        if (k.id == id) {
            card = &k;
            break;
        }
    // An id that matches no card gets just the two standard voices.
    if (!card) return out;
    std::set<std::string> listed;
    if (card->appClones)
        for (const auto& clone : *card->appClones) {
            // The first clone of a voice wins: with voices a, b, a the list shows a and b, and the
            // third entry's name is dropped.
            if (!listed.insert(clone.voiceID).second) continue;
            out.push_back({"klon:" + clone.voiceID, stripText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon: ")) +
                                                        QString::fromStdString(clone.name)});
        }
    // Keeps the assigned voice selectable even when no clone carries it; otherwise the draft's
    // voice would have no entry in the list. With a and b listed, an assigned b adds nothing, an
    // assigned c adds one entry.
    if (!card->elevenVoiceID.empty() && !listed.contains(card->elevenVoiceID))
        out.push_back(
            {"klon:" + card->elevenVoiceID, stripText(QT_TRANSLATE_NOOP("Kelvane", "Stimmklon (zugewiesen)"))});
    return out;
}

SpeakerDraft speakerDraftOff(const std::vector<SpeakerCardInfo>& cards, const SpeakerCardInfo& card,
                             const SpeakerPhotoAddresses& photos)
{
    SpeakerDraft e;
    e.id = card.id;
    e.name = QString::fromStdString(card.name);
    // A colour derived from the card's place becomes a fixed one on saving: a card without `color`
    // at index 10 opens with 2, and the request then sends 2.
    e.colour = static_cast<int>(speakerColourIndex(cards, card));
    if (!card.elevenVoiceID.empty())
        e.voice = "klon:" + card.elevenVoiceID;
    else
        e.voice = card.gender == "female" ? "female" : "male";
    e.visible = !card.hidden.value_or(false);
    const QString photoAddress = speakerPhotoAddress(card, photos);
    if (!photoAddress.isEmpty()) e.photo = photoAddress;
    return e;
}

SpeakerDraft speakerDraftNew(const std::vector<SpeakerCardInfo>& cards)
{
    SpeakerDraft e;
    // The index the card would get by its place at the end of the list: with eight cards it starts
    // again at 0.
    e.colour = static_cast<int>(cards.size() % 8);
    return e;
}

// Carries name, colour, visibility and voice but no picture. The name is trimmed here, not in the
// draft.
std::optional<std::string> speakerStoreRequest(const SpeakerDraft& draft)
{
    JSON request = JSON::object();
    request["name"] = speakerNameTrimmed(draft.name).toStdString();
    request["color"] = draft.colour;
    request["hidden"] = !draft.visible;
    // A new card has no id yet, so the key is left out instead of being sent empty.
    if (!draft.id.empty()) request["id"] = draft.id;
    constexpr std::string_view clone = "klon:";
    if (draft.voice.starts_with(clone)) {
        // "klon:abc" is sent as "abc", and no gender goes with it.
        request["elevenVoiceID"] = draft.voice.substr(clone.size());
    } else {
        // Sent empty on purpose: an empty elevenVoiceID is what speakerVoiceText and
        // speakerDraftOff read as "no clone", which lets the gender decide.
        request["elevenVoiceID"] = "";
        request["gender"] = draft.voice;
    }
    try {
        return request.dump();
    } catch (const JSON::exception&) {
        // Text that is no UTF-8 cannot be sent; the editor says "Nicht gespeichert".
        return std::nullopt;
    }
}

std::optional<std::string> speakerViewRequest(const SpeakerCardInfo& card, bool shown)
{
    // `shown` is turned round into "hidden". Colour and voice are not in the body, and the name
    // goes as the card has it, untrimmed.
    const JSON request{{"id", card.id}, {"name", card.name}, {"hidden", !shown}};
    try {
        return request.dump();
    } catch (const JSON::exception&) {
        return std::nullopt;
    }
}

} // namespace kelvane

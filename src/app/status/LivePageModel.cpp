#include "app/status/LivePageModel.hpp"

#include <algorithm>

#include "app/base/UiText.hpp"
#include "app/status/StatusTexts.hpp"

namespace kelvane {

namespace {

// The page's fixed texts in the interface language. What was said and its translations are
// never looked up: a sentence "Weiter" is no button label.
QString liveQ(const std::string& text) { return uiText(text); }
QString liveData(const std::string& text) { return QString::fromStdString(text); }

QString liveUpperCode(const std::string& code) { return QString::fromStdString(code).toUpper(); }

} // namespace

LivePageModel::LivePageModel(AppModel& model, QObject* parent)
    : QObject(parent), model_(model),
      rows_([](const LiveTexts::SentenceRowView& r) { return r.seq; },
            [](const LiveTexts::SentenceRowView& r) { return QVariant(rowVariant(r)); }, "row", this)
{
    connect(&model_, &AppModel::sessionLiveChanged, this, [this] {
        updateBar();
        updatePartial();
    });
    connect(&model_, &AppModel::pausedChanged, this, &LivePageModel::updateBar);
    connect(&model_, &AppModel::silentSecondsChanged, this, &LivePageModel::updateBar);
    connect(&model_, &AppModel::sceneChanged, this, &LivePageModel::barChanged);
    connect(&model_, &AppModel::sourceChanged, this, [this] {
        Q_EMIT sourceChanged();
        updateChoices();
    });
    connect(&model_, &AppModel::statusChanged, this, [this] {
        updateChoices();
        updateBar();
        if (model_.status().systemHints != hints_) {
            hints_ = model_.status().systemHints;
            Q_EMIT hintsChanged();
        }
        updatePartial();
        const auto& recognizer = model_.status().recognizer;
        auto name = recognizer ? recognizer->name : std::string();
        if (name != recognizerName_) {
            recognizerName_ = std::move(name);
            Q_EMIT sourceChanged();
        }
    });
    connect(&model_, &AppModel::partialTextChanged, this, &LivePageModel::updatePartial);
    connect(&model_, &AppModel::controlLanguageChanged, this, [this] {
        updateChoices();
        updateMeanDelay();
        updateRows();
    });
    connect(&model_, &AppModel::latencyChanged, this, &LivePageModel::updateMeanDelay);
    auto& sentences = model_.sentenceRows();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&sentences, signal, this, &LivePageModel::updateRows);
    connect(&sentences, &QAbstractItemModel::dataChanged, this, &LivePageModel::updateRows);
    connect(&sentences, &QAbstractItemModel::modelReset, this, &LivePageModel::updateRows);
    updateBar();
    updatePartial();
    updateChoices();
    updateMeanDelay();
    updateRows();
}

LivePageModel* LivePageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new LivePageModel(*app) : nullptr;
}

NumberFormat LivePageModel::localeFormat() { return NumberFormat::ofLocale(); }

QVariantMap LivePageModel::rowVariant(const LiveTexts::SentenceRowView& row)
{
    using T = LiveTexts::SentenceRowView::Translation;
    using D = LiveTexts::SentenceRowView::Delay;
    QVariantMap map;
    map["seq"] = static_cast<qint64>(row.seq);
    map["source"] = liveData(row.source);
    // The marked source text is what was said, never a text to look up.
    const bool spoken = row.translationKind == T::text || row.translationKind == T::untranslated;
    map["translation"] = spoken ? liveData(row.translation) : liveQ(row.translation);
    map["translationKind"] = row.translationKind == T::text           ? "text"
                             : row.translationKind == T::failed       ? "failed"
                             : row.translationKind == T::untranslated ? "untranslated"
                                                                      : "waiting";
    map["translationTone"] = liveData(std::string(toString(row.translationTone)));
    map["delay"] = row.delayKind == D::untranslated ? liveQ(row.delay) : liveData(row.delay);
    map["delayKind"] = row.delayKind == D::badge          ? "badge"
                       : row.delayKind == D::quote        ? "quote"
                       : row.delayKind == D::untranslated ? "untranslated"
                                                          : "none";
    map["delayTone"] = liveData(std::string(toString(row.delayTone)));
    map["delayTooltip"] = liveQ(row.delayTooltip);
    return map;
}

std::optional<std::string> LivePageModel::recognitionProblem() const
{
    const auto& recognizer = model_.status().recognizer;
    return recognizer ? recognizer->problem : std::nullopt;
}

void LivePageModel::updateBar()
{
    auto next =
        LiveTexts::controlBar(model_.sessionLive(), model_.paused(), !recognitionProblem(), model_.silentSeconds());
    if (next == bar_) return;
    if (next.showStop && !bar_.showStop) stopVisibleSince_ = model_.clock().now();
    if (!next.showStop && endAsk_) {
        // Ended elsewhere (the admin page, the API): nothing left to ask about.
        endAsk_ = false;
        Q_EMIT endAskChanged();
    }
    bar_ = next;
    Q_EMIT barChanged();
}

void LivePageModel::stop()
{
    if (!bar_.showStop || endAsk_) return;
    if (model_.clock().now() - stopVisibleSince_ < stopLock) return;
    if (model_.defaults().boolValue(withoutQuestionKey).value_or(false)) {
        model_.stopSession();
        return;
    }
    endAsk_ = true;
    Q_EMIT endAskChanged();
}

void LivePageModel::endConfirm(bool notMoreAsk)
{
    if (!endAsk_) return;
    endAsk_ = false;
    Q_EMIT endAskChanged();
    if (notMoreAsk) model_.defaults().set(withoutQuestionKey, true);
    model_.stopSession();
}

void LivePageModel::endCancel()
{
    if (!endAsk_) return;
    endAsk_ = false;
    Q_EMIT endAskChanged();
}

void LivePageModel::startOrResume()
{
    if (bar_.showStart)
        start();
    else if (bar_.showResume)
        resume();
}

void LivePageModel::togglePause()
{
    if (bar_.showPause)
        pause();
    else if (bar_.showResume)
        resume();
}

void LivePageModel::updatePartial()
{
    auto problem = recognitionProblem();
    if (problem) problem = StatusTexts::recognitionProblem(*problem);
    auto next = LiveTexts::partialLine(model_.partialText(), model_.sessionLive(), problem);
    if (next == partial_) return;
    partial_ = std::move(next);
    Q_EMIT partialChanged();
}

void LivePageModel::updateChoices()
{
    auto next = LiveTexts::controlChoices(model_.status().languages, model_.source().rawValue);
    if (next == choices_) {
        // The selection may have moved within the same choices.
        Q_EMIT controlChanged();
        return;
    }
    choices_ = std::move(next);
    Q_EMIT controlChanged();
}

void LivePageModel::updateMeanDelay()
{
    auto next = LiveTexts::meanDelay(model_.latency().textLatency(model_.controlLanguage()), localeFormat());
    if (next == meanDelay_) return;
    meanDelay_ = std::move(next);
    Q_EMIT meanDelayChanged();
}

void LivePageModel::updateRows()
{
    const auto format = localeFormat();
    std::vector<LiveTexts::SentenceRowView> next;
    next.reserve(model_.sentences().size());
    for (const auto& sentence : model_.sentences())
        next.push_back(LiveTexts::sentenceRow(sentence, model_.controlLanguage(), format));
    const bool had = !rows_.rows().empty();
    const auto before = rows_.rows().empty() ? -1 : rows_.rows().back().seq;
    rows_.assign(next);
    if (had != !next.empty() || before != lastSeq()) Q_EMIT sentencesChanged();
}

QString LivePageModel::partialText() const
{
    // Without recognised words the line is the page's own: a hint, or why nothing is recognised.
    const bool own = partial_.italic || model_.partialText().empty();
    return own ? liveQ(partial_.text) : liveData(partial_.text);
}

QStringList LivePageModel::hints() const
{
    QStringList out;
    // The engine's own lines, each naming a device, a file or an error: no texts to look up.
    for (const auto& line : hints_) out.push_back(QString::fromStdString(line));
    return out;
}

QVariantMap LivePageModel::bar() const
{
    QVariantMap map;
    map["dot"] = liveData(std::string(toString(bar_.dot)));
    map["title"] = liveQ(bar_.title);
    map["showStart"] = bar_.showStart;
    map["showPause"] = bar_.showPause;
    map["showResume"] = bar_.showResume;
    map["showStop"] = bar_.showStop;
    map["sceneEnabled"] = bar_.sceneEnabled;
    return map;
}

int LivePageModel::sceneIndex() const
{
    const auto choices = LiveTexts::sceneChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].scene == model_.scene()) return static_cast<int>(i);
    return -1;
}

QStringList LivePageModel::sceneLabels() const
{
    QStringList labels;
    for (const auto& choice : LiveTexts::sceneChoices()) labels << liveQ(choice.label);
    return labels;
}

QString LivePageModel::sourceLine() const
{
    // The recognizer's name is what runs on this machine ("Whisper base"): never translated.
    QString line =
        uiText(QT_TRANSLATE_NOOP("Kelvane", "Quellsprache: %1")).arg(liveUpperCode(model_.source().rawValue));
    if (!recognizerName_.empty()) line += QStringLiteral(" · ") + QString::fromStdString(recognizerName_);
    return line;
}
QString LivePageModel::listHeader() const
{
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "Erkannt (%1)")).arg(liveUpperCode(model_.source().rawValue));
}

QVariantList LivePageModel::controlChoices() const
{
    QVariantList list;
    // The languages' own names; only the stand-in "Englisch" of a status without a language
    // besides the sermon's is the page's.
    const auto& languages = model_.status().languages;
    const std::string& source = model_.source().rawValue;
    const bool stateIn =
        std::none_of(languages.begin(), languages.end(), [&](const LanguageStatus& l) { return l.code != source; });
    for (const auto& choice : choices_)
        list << QVariantMap{{"name", stateIn ? liveQ(choice.name) : liveData(choice.name)},
                            {"code", liveData(choice.code)}};
    return list;
}

int LivePageModel::controlIndex() const
{
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].code == model_.controlLanguage()) return static_cast<int>(i);
    return -1;
}

void LivePageModel::chooseScene(int index)
{
    const auto choices = LiveTexts::sceneChoices();
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    model_.setScene(choices[static_cast<std::size_t>(index)].scene);
}

void LivePageModel::chooseControl(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= choices_.size()) return;
    model_.setControlLanguage(choices_[static_cast<std::size_t>(index)].code);
}

} // namespace kelvane

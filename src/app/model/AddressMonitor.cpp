/*
 * Checks again and again whether the guest addresses can be reached and publishes the entries,
 * their statuses and a banner hint as Qt signals. Timer ticks, kernel notices and checkNow all end
 * in signal, which starts a pass or notes that one is wanted. A pass has its entries checked on
 * the executor and comes back to the Qt thread through finishPass, or is ended by a time limit; a
 * gap follows. loop_ and pass_ let late callbacks be dropped. setUp has to come before run and
 * needs a clock, or run does nothing.
 */
#include "app/model/AddressMonitor.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <exception>

#include <boost/asio/co_spawn.hpp>

namespace kelvane {

namespace {

class NetlinkPathWatch final : public PathWatch {
public:
    NetlinkPathWatch(int fd, std::function<void()> changed) : fd_(fd), changed_(std::move(changed))
    {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            // Drain every notice; one burst of kernel messages is one change.
            char buffer[8192];
            bool any = false;
            while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) any = true;
            if (any && changed_) changed_();
        });
    }
    ~NetlinkPathWatch() override
    {
        // The notifier goes first, because it must not watch a descriptor that is already closed
        // and whose number may be given out again.
        notifier_.reset();
        ::close(fd_);
    }

private:
    int fd_;
    std::function<void()> changed_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

// Returns null if the socket can't be opened or bound; the monitor then goes on with its ticks and
// checkNow. On success the watch owns the descriptor.
std::unique_ptr<PathWatch> makeNetlinkPathWatch(std::function<void()> changed)
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return nullptr;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<NetlinkPathWatch>(fd, std::move(changed));
}

AddressMonitor::AddressMonitor(QObject* parent) : QObject(parent) {}

AddressMonitor::~AddressMonitor() { stop(); }

void AddressMonitor::setUp(AddressMonitorSetup setup)
{
    stop();
    setup_ = std::move(setup);
    if (!setup_.checker) setup_.checker = AddressChecker::live();
    if (!setup_.ownAddresses) setup_.ownAddresses = [] { return OwnAddress::current(); };
    if (!setup_.localName) setup_.localName = [] { return AddressEntry::localName(); };
    if (!setup_.pathWatch) setup_.pathWatch = &makeNetlinkPathWatch;
    ready_ = setup_.clock != nullptr;
}

// Like the other setters here, stores first and emits only on a real change, so a slot reads the
// new value and a pass with the same hint stays silent about it.
void AddressMonitor::setHint(std::optional<AddressHint> hint)
{
    if (hint == hint_) return;
    hint_ = std::move(hint);
    Q_EMIT hintChanged();
}

void AddressMonitor::setEntries(std::vector<AddressEntry> entries)
{
    if (entries == entries_) return;
    entries_ = std::move(entries);
    Q_EMIT entriesChanged();
}

void AddressMonitor::setStatuses(std::map<std::string, AddressStatus> statuses)
{
    if (statuses == statuses_) return;
    statuses_ = std::move(statuses);
    Q_EMIT statusesChanged();
}

void AddressMonitor::setChecking(bool checking)
{
    if (checking == checking_) return;
    checking_ = checking;
    Q_EMIT checkingChanged();
}

void AddressMonitor::setLastCheck(std::optional<double> at)
{
    if (at == lastCheck_) return;
    lastCheck_ = at;
    Q_EMIT lastCheckChanged();
}

void AddressMonitor::run(const AddressConfig& config)
{
    if (!ready_) return;
    if (loop_ != 0 && config == config_) return;
    stop();
    // Numbers only go up and 0 means stopped, so a callback holding an old number never matches a
    // later loop.
    loop_ = ++nextLoop_;
    config_ = config;
    QPointer<AddressMonitor> self(this);
    const auto loop = loop_;
    watch_ = setup_.pathWatch([self, loop] {
        if (self && self->loop_ == loop) self->signal();
    });
    scheduleTick();
    signal();
}

void AddressMonitor::stop()
{
    if (loop_ == 0) return;
    loop_ = 0;
    watch_.reset();
    for (auto* timer : {&tick_, &gap_, &limit_})
        if (*timer) {
            (*timer)->cancel();
            timer->reset();
        }
    passRunning_ = false;
    pausing_ = false;
    signalWaiting_ = false;
    setChecking(false);
}

void AddressMonitor::checkNow()
{
    if (loop_ != 0) signal();
}

void AddressMonitor::scheduleTick()
{
    QPointer<AddressMonitor> self(this);
    const auto loop = loop_;
    tick_ = setup_.clock->after(tickInterval, [self, loop] {
        if (!self || self->loop_ != loop) return;
        self->scheduleTick();
        self->signal();
    });
}

void AddressMonitor::signal()
{
    // One waiting signal is enough: the next pass reads everything afresh.
    if (passRunning_ || pausing_) {
        signalWaiting_ = true;
        return;
    }
    startPass();
}

void AddressMonitor::startPass()
{
    passRunning_ = true;
    ++passes_;
    const auto pass = ++pass_;
    setChecking(true);
    passOwn_ = setup_.ownAddresses();
    setEntries(
        AddressEntry::build(config_.publicAddress, config_.port, passOwn_, setup_.localName(), config_.onlineAddress));
    // With the server off there is nothing to check: old statuses and the hint are cleared, and
    // the pass still goes through the gap.
    if (!config_.serverRunning) {
        setStatuses({});
        setHint(std::nullopt);
        setLastCheck(setup_.clock->now());
        endPass();
        return;
    }
    QPointer<AddressMonitor> self(this);
    const auto loop = loop_;
    // A check that hangs ends the pass here with no result, which keeps the last statuses and
    // hint.
    limit_ = setup_.clock->after(passLimit, [self, loop, pass] {
        if (self) self->finishPass(loop, pass, std::nullopt);
    });
    // Checker, entries and addresses are copied, so the check on the executor never reads the
    // monitor's fields.
    auto checker = *setup_.checker;
    boost::asio::co_spawn(
        setup_.executor, [checker, entries = entries_, own = passOwn_]() { return checker.check(entries, own); },
        [self, loop, pass](std::exception_ptr error, std::map<std::string, AddressStatus> result) {
            std::optional<std::map<std::string, AddressStatus>> answer;
            if (!error) answer = std::move(result);
            // The completion runs on the executor; the queued call moves to the Qt thread, where
            // self may be tested and the monitor changed.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, loop, pass, answer = std::move(answer)]() mutable {
                    if (self) self->finishPass(loop, pass, std::move(answer));
                },
                Qt::QueuedConnection);
        });
}

void AddressMonitor::finishPass(std::uint64_t loop, std::uint64_t pass,
                                std::optional<std::map<std::string, AddressStatus>> result)
{
    // If pass 7 hits its limit, its late answer is dropped: in the gap passRunning_ is false, and
    // later pass_ is 8.
    if (loop != loop_ || pass != pass_ || !passRunning_) return;
    if (limit_) {
        limit_->cancel();
        limit_.reset();
    }
    if (result) {
        auto hint = bannerFor(entries_, *result);
        setStatuses(std::move(*result));
        setLastCheck(setup_.clock->now());
        setHint(std::move(hint));
    }
    endPass();
}

void AddressMonitor::endPass()
{
    passRunning_ = false;
    setChecking(false);
    pausing_ = true;
    QPointer<AddressMonitor> self(this);
    const auto loop = loop_;
    gap_ = setup_.clock->after(passGap, [self, loop] {
        if (!self || self->loop_ != loop) return;
        self->pausing_ = false;
        // Any number of signals during the pass or the gap lead to one further pass.
        if (self->signalWaiting_) {
            self->signalWaiting_ = false;
            self->startPass();
        }
    });
}

std::optional<AddressHint> AddressMonitor::bannerFor(const std::vector<AddressEntry>& entries,
                                                     const std::map<std::string, AddressStatus>& statuses)
{
    std::optional<std::string> alternative;
    std::optional<AddressEntry> domain;
    // Entry order decides: the first reachable interface address becomes the alternative and the
    // first domain the one judged. Without a domain, or without a status for it, the default
    // status goes to the hint.
    for (const auto& entry : entries) {
        if (!alternative && entry.kind == AddressKind::interface) {
            auto it = statuses.find(entry.id);
            if (it != statuses.end() && it->second.value == AddressStatus::Case::reachable)
                alternative = entry.guestURL();
        }
        if (!domain && entry.kind == AddressKind::domain) domain = entry;
    }
    AddressStatus status;
    if (domain)
        if (auto it = statuses.find(domain->id); it != statuses.end()) status = it->second;
    return AddressCheck::hint(domain, status, alternative);
}

} // namespace kelvane

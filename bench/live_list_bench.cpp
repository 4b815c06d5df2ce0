// SPDX-License-Identifier: GPL-3.0-or-later
// The live chat list under a storm of updates: 10,000 chats of the main list loaded through
// "loadChats" from the stand-in TDLib (support/bench_tdjson), the list on screen (offscreen) in
// a QListView with the program's ChatTileDelegate, then 10,000 updates that the stand-in hands
// out at once: new last messages that move their chats to the top, read marks and titles
// (support/tdlib_objects.h, chatListStorm). The storm's last update retitles the chat at the
// top, so that its arrival in the model and on screen can be seen.
//
// Figures, for the program and for a bare Qt program beside it:
// - main_us_per_update: the main thread's processor time (its thread CPU clock) from the storm's
//   release until the model has taken its last update, over the storm's 10,000 updates; all
//   that the main thread does meanwhile counts, whatever it is;
// - the iteration's time: from the storm's release until the frame that shows its last update
//   has been painted;
// - loaded_kib: what the load of the 10,000 chats adds to the resident memory (after the
//   allocator has handed back what it can, before and after the load); loaded_commit_kib, beside
//   it, what it adds to the memory that mimalloc holds from the system, free blocks included.
//
// The bare program has a receive thread too, since a window cannot wait in td_receive
// (support/batch_receiver.h: td_receive, the program's parser, one queued call per batch). On
// the main thread it reads each object with the program's decoder into the same values as the
// program's (TelegramChatInfo and the session events) and applies them to a plain sorted
// container: a std::vector of (order, chat id), descending, and an unordered_map from chat id
// to the chat, behind a minimal QAbstractListModel that gives the delegate the same roles. None
// of the bridge's, the session store's or ChatListModel's code runs in it.
#include "features/chats/presentation/chat_list_model.h"
#include "features/chats/presentation/chat_tile_delegate.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/data/tdlib_session_decode.h"
#include "support/batch_receiver.h"
#include "support/bench_tdjson_control.h"
#include "support/event_loop.h"
#include "support/tdlib_objects.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace corvelle;
using corvelle::bench::await;
using corvelle::bench::runUntil;

constexpr std::size_t kChats = 10000;
constexpr std::size_t kStorm = 10000;
constexpr int kChatPage = 50;
/// Above every order of the loaded chats (seconds since the epoch times a million).
constexpr std::int64_t kStormOrders = 1800000000000000;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// The resident memory now, after the allocator has handed back the free memory it can.
double residentKiB()
{
    using Collect = void (*)(bool);
    if (auto collect = reinterpret_cast<Collect>(dlsym(RTLD_DEFAULT, "mi_collect")))
        collect(true);
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024;
}

/// What the allocator has taken from the system and not given back, when it can say (mimalloc).
double committedKiB()
{
    using Info = void (*)(std::size_t *, std::size_t *, std::size_t *, std::size_t *, std::size_t *, std::size_t *,
                          std::size_t *, std::size_t *);
    auto info = reinterpret_cast<Info>(dlsym(RTLD_DEFAULT, "mi_process_info"));
    if (!info)
        return 0;
    std::size_t elapsed, user, system, rss, peakRss, commit, peakCommit, faults;
    info(&elapsed, &user, &system, &rss, &peakRss, &commit, &peakCommit, &faults);
    return double(commit) / 1024;
}

void settle()
{
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents();
}

/// Notes the paints of a list view's viewport once armed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *viewport)
        : _viewport(viewport)
    {
        viewport->installEventFilter(this);
    }

    bool armed = false;
    bool painted = false;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _viewport && event->type() == QEvent::Paint) {
            ++paints;
            painted = painted || armed;
        }
        return false;
    }

private:
    QWidget *_viewport;
};

/// The list view as the chat list screen sets it up, 480 by 800, shown.
void setUpView(QListView &view, QAbstractItemModel *model)
{
    view.setLayoutMode(QListView::Batched);
    view.setBatchSize(100);
    view.setItemDelegate(new ChatTileDelegate(&view));
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setFocusPolicy(Qt::StrongFocus);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setResizeMode(QListView::Adjust);
    view.setModel(model);
    view.resize(480, 800);
    view.show();
}

std::vector<std::int64_t> loadedChatIds()
{
    std::vector<std::int64_t> ids;
    ids.reserve(kChats);
    for (std::size_t i = 0; i < kChats; ++i)
        ids.push_back(corvelle::bench::chatIdAt(i));
    return ids;
}

/// Stages the `round`th storm in the stand-in, to be released at once; gives the title of its
/// last update.
std::string stageStorm(const std::vector<std::int64_t> &chatIds, std::int64_t round)
{
    const std::string lastTitle = "The last of storm " + std::to_string(round);
    const auto storm = corvelle::bench::chatListStorm(chatIds, kStorm, kStormOrders + round * std::int64_t(kStorm + 1),
                                                      lastTitle, std::uint32_t(round + 1));
    for (const std::string &update : storm)
        bench_tdjson_stage_update(update.c_str());
    return lastTitle;
}

/// What both programs measure in a storm, for the counters.
struct StormTotals {
    double mainCpu = 0;
    double processCpu = 0;
    int paints = 0;
    std::int64_t storms = 0;

    void report(benchmark::State &state, double loadedKiB, double loadedCommitKiB) const
    {
        state.counters["loaded_commit_kib"] = loadedCommitKiB;
        state.counters["main_us_per_update"] = mainCpu / double(storms * std::int64_t(kStorm)) * 1e6;
        state.counters["process_us_per_update"] = processCpu / double(storms * std::int64_t(kStorm)) * 1e6;
        state.counters["paints_per_storm"] = double(paints) / double(storms);
        state.counters["loaded_kib"] = loadedKiB;
        state.counters["chats"] = double(kChats);
    }
};

/// Runs one storm: releases it and runs the event loop until `applied` has been set by the
/// model's side and the frame after it is painted. Sets the iteration's time.
template<typename Applied>
void runStorm(benchmark::State &state, PaintWatch &watch, Applied applied, std::optional<double> &appliedCpu,
              StormTotals &totals)
{
    appliedCpu.reset();
    watch.armed = false;
    watch.painted = false;
    const int paintsBefore = watch.paints;
    const double processBefore = processCpuSeconds();
    const double cpuBefore = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    bench_tdjson_release_staged();
    runUntil([&] { return applied(); });
    runUntil([&] { return watch.painted; });
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    totals.mainCpu += *appliedCpu - cpuBefore;
    totals.processCpu += processCpuSeconds() - processBefore;
    totals.paints += watch.paints - paintsBefore;
    ++totals.storms;
}

// The program -------------------------------------------------------------------------------

void BM_LiveList_Corvelle(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_chat_count(kChats);
    const std::vector<std::int64_t> chatIds = loadedChatIds();

    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    auto bridge = std::make_unique<TdlibBridge>(TelegramApiCredentials{12345, "0123456789abcdef0123456789abcdef"});
    auto started = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
        co_await bridge.initialize();
        co_return true;
    };
    await(started(*bridge));
    settle();

    // The load, as the chat list screen makes it.
    const double residentBefore = residentKiB();
    const double committedBefore = committedKiB();
    while (await(bridge->request(telegram_request::LoadChats{ChatListRef::main(), kChatPage})) != ChatsLoaded::All) {}
    const double loadedKiB = residentKiB() - residentBefore;
    const double loadedCommitKiB = committedKiB() - committedBefore;
    const std::shared_ptr<SessionStore> session = bridge->session();
    if (std::size_t(session->state().list(ChatListRef::main()).size()) != kChats)
        state.SkipWithError("the load gave another number of chats");

    QListView view;
    ChatListModel model(session, ChatListRef::main(), nullptr);
    setUpView(view, &model);
    PaintWatch watch(view.viewport());
    settle();

    StormTotals totals;
    std::optional<double> appliedCpu;
    std::string lastTitle;
    // The storm's end: its last title has reached the model's rows.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&](const QModelIndex &topLeft) {
        if (appliedCpu || topLeft.row() != 0)
            return;
        const TelegramChatInfo *chat = session->state().chat(model.chatIdAt(0));
        if (chat && chat->title == lastTitle) {
            appliedCpu = threadCpuSeconds();
            watch.armed = true;
        }
    });
    std::int64_t round = 0;
    for (auto _ : state) {
        lastTitle = stageStorm(chatIds, round++);
        runStorm(
            state, watch, [&] { return appliedCpu.has_value(); }, appliedCpu, totals);
        settle();
    }
    if (model.rowCount() != int(kChats))
        state.SkipWithError("the list lost or gained chats");
    totals.report(state, loadedKiB, loadedCommitKiB);

    auto disposed = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
        co_await bridge.dispose();
        co_return true;
    };
    await(disposed(*bridge));
    bench_tdjson_interrupt_receive();
}

// The bare program --------------------------------------------------------------------------

/// One chat list in a plain sorted container; no session store.
class BareListModel : public QAbstractListModel {
public:
    struct Entry {
        std::int64_t order = 0;
        ChatId chatId = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_order.size());
    }

    const TelegramChatInfo *chatAt(int row) const
    {
        const auto found = _chats.find(_order[std::size_t(row)].chatId);
        return found != _chats.end() ? &found->second : nullptr;
    }

    /// Reads one update with the program's decoder and applies what it says about the main list.
    void apply(const JsonObject &object)
    {
        auto event = decodeSessionEvent(object);
        if (!event)
            return;
        if (auto *newChat = std::get_if<session_event::NewChat>(&*event)) {
            const std::int64_t order = _mainOrder(newChat->chat.positions);
            const ChatId id = newChat->chat.id;
            _chats.insert_or_assign(id, std::move(newChat->chat));
            if (order != 0) {
                const int row = _rowFor({order, id});
                beginInsertRows({}, row, row);
                _order.insert(_order.begin() + row, Entry{order, id});
                endInsertRows();
            }
        } else if (auto *last = std::get_if<session_event::ChatLastMessage>(&*event)) {
            const auto found = _chats.find(last->chatId);
            if (found == _chats.end())
                return;
            TelegramChatInfo &chat = found->second;
            const std::int64_t before = _mainOrder(chat.positions);
            const std::int64_t after = _mainOrder(last->positions);
            chat.lastMessage = std::move(last->lastMessage);
            chat.positions = std::move(last->positions);
            int row = _rowOf({before, chat.id});
            if (before != after && row >= 0 && after != 0) {
                const int to = _rowFor({after, chat.id});
                // The row before which it lands, counted before the move.
                if (to != row && to != row + 1) {
                    beginMoveRows({}, row, row, {}, to);
                    const int landed = to > row ? to - 1 : to;
                    if (to > row)
                        std::rotate(_order.begin() + row, _order.begin() + row + 1, _order.begin() + to);
                    else
                        std::rotate(_order.begin() + to, _order.begin() + row, _order.begin() + row + 1);
                    _order[std::size_t(landed)] = Entry{after, chat.id};
                    endMoveRows();
                    row = landed;
                } else {
                    _order[std::size_t(row)] = Entry{after, chat.id};
                }
            }
            _changed(row);
        } else if (auto *read = std::get_if<session_event::ChatReadInbox>(&*event)) {
            if (TelegramChatInfo *chat = _known(read->chatId)) {
                chat->lastReadInboxMessageId = read->lastReadInboxMessageId;
                chat->unreadCount = read->unreadCount;
                _changed(_rowOf({_mainOrder(chat->positions), chat->id}));
            }
        } else if (auto *title = std::get_if<session_event::ChatTitle>(&*event)) {
            if (TelegramChatInfo *chat = _known(title->chatId)) {
                chat->title = std::move(title->title);
                _changed(_rowOf({_mainOrder(chat->positions), chat->id}));
            }
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TelegramChatInfo *chat = chatAt(index.row());
        if (!chat)
            return {};
        const TelegramMessage *last = chat->lastMessage ? &*chat->lastMessage : nullptr;
        const bool group = chat->kind == ChatKind::BasicGroup || chat->kind == ChatKind::Supergroup;
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(chat->title);
        case ChatListModel::PreviewRole:
            // No users are known here, as none are in the program's session.
            return last ? QString::fromStdString(messagePreview(last->content, last->isOutgoing ? "You" : "",
                                                                [](std::int64_t) { return std::string(); }))
                        : QVariant();
        case ChatListModel::HasPreviewRole:
            return last != nullptr;
        case ChatListModel::UnreadCountRole:
            return QVariant::fromValue<qint64>(chat->unreadCount);
        case ChatListModel::PreviewSenderRole:
            return last && group && !isServiceContent(last->content.kind) && last->isOutgoing ? QStringLiteral("You")
                                                                                              : QString();
        case ChatListModel::DraftRole:
            return chat->draft && !chat->draft->text.empty() ? QString::fromStdString(chat->draft->text) : QVariant();
        case ChatListModel::UnreadMentionCountRole:
            return chat->unreadMentionCount;
        case ChatListModel::MarkedAsUnreadRole:
            return chat->isMarkedAsUnread;
        case ChatListModel::MutedRole:
            return !chat->notificationSettings.useDefaultMuteFor && chat->notificationSettings.muteFor > 0;
        case ChatListModel::PinnedRole:
            for (const ChatPosition &position : chat->positions)
                if (position.list == ChatListRef::main())
                    return position.isPinned;
            return false;
        case ChatListModel::LastMessageDateRole:
            return last && last->date > 0 ? QDateTime::fromSecsSinceEpoch(last->date) : QDateTime();
        case ChatListModel::OutgoingStatusRole:
            if (!last || !last->isOutgoing)
                return int(ChatListModel::NotOutgoing);
            return int(last->id <= chat->lastReadOutboxMessageId ? ChatListModel::Read : ChatListModel::Sent);
        case ChatListModel::AvatarRole:
            if (chat->photo && chat->photo->minithumbnail) {
                const std::string &jpeg = chat->photo->minithumbnail->jpeg;
                const QImage thumbnail = QImage::fromData(
                    QByteArrayView(reinterpret_cast<const uchar *>(jpeg.data()), qsizetype(jpeg.size())), "JPEG");
                if (!thumbnail.isNull())
                    return thumbnail.scaled(96, 96, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            }
            return QImage();
        case ChatListModel::InitialsRole:
            return _initials(QString::fromStdString(chat->title));
        case ChatListModel::ChatIdRole:
            return QVariant::fromValue<qint64>(chat->id);
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    static bool _comesBefore(const Entry &a, const Entry &b)
    {
        return a.order != b.order ? a.order > b.order : a.chatId > b.chatId;
    }

    static std::int64_t _mainOrder(const std::vector<ChatPosition> &positions)
    {
        for (const ChatPosition &position : positions)
            if (position.list == ChatListRef::main())
                return position.order;
        return 0;
    }

    static QString _initials(const QString &title)
    {
        QString letters;
        bool atWordStart = true;
        for (const QChar c : title) {
            if (c.isSpace()) {
                atWordStart = true;
            } else if (atWordStart) {
                atWordStart = false;
                letters += c.toUpper();
                if (letters.size() == 2)
                    break;
            }
        }
        return letters;
    }

    TelegramChatInfo *_known(ChatId id)
    {
        const auto found = _chats.find(id);
        return found != _chats.end() ? &found->second : nullptr;
    }

    /// Where the entry belongs.
    int _rowFor(const Entry &entry) const
    {
        return int(std::lower_bound(_order.begin(), _order.end(), entry, _comesBefore) - _order.begin());
    }

    int _rowOf(const Entry &entry) const
    {
        const int row = _rowFor(entry);
        return row < rowCount() && _order[std::size_t(row)] == entry ? row : -1;
    }

    void _changed(int row)
    {
        if (row < 0)
            return;
        const QModelIndex at = index(row, 0);
        Q_EMIT dataChanged(at, at);
    }

    std::vector<Entry> _order;
    std::unordered_map<ChatId, TelegramChatInfo> _chats;
};

void BM_LiveList_Bare(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_chat_count(kChats);
    const std::vector<std::int64_t> chatIds = loadedChatIds();
    const int client = td_create_client_id();

    BareListModel model;
    std::optional<bool> answeredAll;
    corvelle::bench::BatchReceiver receiver([&](JsonObject object) {
        if (object.contains("@extra"))
            answeredAll = object.typeName() == "error";
        else
            model.apply(object);
    });
    settle();

    const double residentBefore = residentKiB();
    const double committedBefore = committedKiB();
    std::int64_t id = 0;
    for (bool all = false; !all;) {
        JsonObject request(
            Json{{"@type", "loadChats"}, {"chat_list", {{"@type", "chatListMain"}}}, {"limit", kChatPage}});
        request.set("@extra", "req" + std::to_string(id++));
        answeredAll.reset();
        td_send(client, request.json().dump().c_str());
        runUntil([&] { return answeredAll.has_value(); });
        all = *answeredAll;
    }
    const double loadedKiB = residentKiB() - residentBefore;
    const double loadedCommitKiB = committedKiB() - committedBefore;
    if (std::size_t(model.rowCount()) != kChats)
        state.SkipWithError("the load gave another number of chats");

    QListView view;
    setUpView(view, &model);
    PaintWatch watch(view.viewport());
    settle();

    StormTotals totals;
    std::optional<double> appliedCpu;
    std::string lastTitle;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&](const QModelIndex &topLeft) {
        if (appliedCpu || topLeft.row() != 0)
            return;
        const TelegramChatInfo *chat = model.chatAt(0);
        if (chat && chat->title == lastTitle) {
            appliedCpu = threadCpuSeconds();
            watch.armed = true;
        }
    });
    std::int64_t round = 0;
    for (auto _ : state) {
        lastTitle = stageStorm(chatIds, round++);
        runStorm(
            state, watch, [&] { return appliedCpu.has_value(); }, appliedCpu, totals);
        settle();
    }
    if (model.rowCount() != int(kChats))
        state.SkipWithError("the list lost or gained chats");
    totals.report(state, loadedKiB, loadedCommitKiB);
}

} // namespace

// Each process loads once and then takes a few storms, each with orders above the last's.
BENCHMARK(BM_LiveList_Bare)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveList_Corvelle)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvelle"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

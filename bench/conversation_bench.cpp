// SPDX-License-Identifier: GPL-3.0-or-later
// The conversation at scale, through the bridge and the stand-in TDLib (support/bench_tdjson),
// whose answering thread serves "getChatHistory" from one private chat's history: text messages
// of mixed lengths with bold, italic, code, code blocks, links, mentions, hashtags, emoji and
// Cyrillic (support/tdlib_objects.h, historyMessage), everything read. On the offscreen platform.
//
// - BM_ConversationOpen: a history of 50 messages. From the "click" (the ConversationScreen made
//   and shown in the window, in the list's place) until the first frame of its list with the
//   messages painted: the screen asks for the history, the bridge brings it, the model makes its
//   rows, the delegate lays them out and paints them. layouts_per_open: the rows the delegate
//   laid out meanwhile, one for each message when the width holds.
// - BM_ConversationScroll: a history of 10,000 messages, all loaded (the first screenful as the
//   screen opens, the rest page by page as scrolling up asks for them), then the list scrolled
//   from its first message to its last, a page (the viewport's height) at a time. Each step's
//   frame is the time from the scroll bar's move until the viewport's paint has been handled by
//   the event loop; frame_p99_us is their 99th percentile. loaded_kib is what loading the history
//   adds to the resident memory (after the allocator has handed back what it can), from the
//   opened screen with its first 50 messages painted to all 10,000 laid out and painted at the
//   bottom; opened_kib, beside it, what the opened screen itself added. The delegate's layoutCount() is read along the way: the layouts
//   made while loading (every row's height, once), during each scroll pass (a row's text is laid
//   out again when it comes into view after its kept layout was dropped), while the same frame is
//   painted again and again (none), and when every row's height is asked for again after the
//   scroll at the same width (none). The benchmark fails when either of the last two is not 0.
//
// The bare program beside each: the same stand-in and the same requests, a receive thread with
// the program's parser (support/batch_receiver.h), the program's decodeMessage for each message
// of the answer, a std::vector of the decoded messages behind a minimal list model whose display
// text is the message's text, and a plain QListView (the conversation's view settings: per-pixel
// scrolling, word wrap, items of their own heights, the scroll bar always in its place) with a
// plain text delegate (QFontMetrics to measure, QPainter::drawText to paint, nothing kept), in
// the same window. Qt's own QStyledItemDelegate, tried in its place, was the slower of the two
// (it goes through the style and lays the text out again for every paint as well), so the plain
// one is the baseline. The scroll's view has the same viewport as the conversation's list; it
// gathers the older pages and puts them in at once, as Qt's delegate keeps no heights. None of
// the bridge's, the session store's or the conversation's code runs in it.
#include "features/avatars/presentation/avatar_cache.h"
#include "features/conversation/presentation/conversation_model.h"
#include "features/conversation/presentation/conversation_screen.h"
#include "features/conversation/presentation/message_delegate.h"
#include "features/conversation/presentation/message_list_view.h"
#include "features/telegram/data/tdlib_bridge.h"
#include "features/telegram/data/tdlib_session_decode.h"
#include "support/batch_receiver.h"
#include "support/bench_tdjson_control.h"
#include "support/event_loop.h"
#include "support/tdlib_objects.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace corvelle;
using corvelle::bench::await;
using corvelle::bench::runUntil;

/// The conversation's chat, a private chat of its own.
constexpr std::int64_t kChatId = 6100000001;
constexpr std::size_t kOpenMessages = 50;
constexpr std::size_t kScrollMessages = 10000;
/// The messages a bare request asks for, as the conversation's model asks.
constexpr int kPage = ConversationModel::kPageSize;
/// The window, and the viewport that both lists scroll in.
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 800;
constexpr int kScrollViewportHeight = 640;

/// The resident memory now, after the allocator has handed back the free memory it can (as the
/// live list's benchmark measures it).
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

void settle()
{
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents();
}

/// Counts the paints of a viewport, and notes the first that shows rows once armed.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget *viewport, const QAbstractItemModel *model)
        : _viewport(viewport)
        , _model(model)
    {
        viewport->installEventFilter(this);
    }

    bool paintedRows = false;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _viewport && event->type() == QEvent::Paint) {
            ++paints;
            paintedRows = paintedRows || _model->rowCount() > 0;
        }
        return false;
    }

private:
    QWidget *_viewport;
    const QAbstractItemModel *_model;
};

/// The window that the conversation (or the bare list) is shown in, as the chat list's place.
struct Window {
    QWidget widget;
    QVBoxLayout *layout = new QVBoxLayout(&widget);

    Window()
    {
        layout->setContentsMargins(0, 0, 0, 0);
        widget.resize(kWindowWidth, kWindowHeight);
        widget.show();
        settle();
    }

    /// Grows or shrinks the window until `viewport` has the scroll's height.
    void fitViewport(QWidget *viewport)
    {
        widget.resize(kWindowWidth, widget.height() + kScrollViewportHeight - viewport->height());
        settle();
    }
};

/// The 99th percentile (nearest rank) and the median of the frames.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::max(1.0, std::ceil(share * double(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

/// Scrolls `view` from its top to its bottom a page at a time; gives each step's frame, from
/// the scroll bar's move until the event loop has handled the viewport's paint.
std::vector<double> scrollPass(QListView &view, const PaintWatch &watch)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    settle();
    std::vector<double> frames;
    const int page = view.viewport()->height();
    for (int value = page; value - page < bar->maximum(); value += page) {
        const int paints = watch.paints;
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(std::min(value, bar->maximum()));
        runUntil([&] { return watch.paints != paints; });
        // The paint has been handled once the event loop has come back from it.
        QCoreApplication::processEvents();
        frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return frames;
}

/// What both programs report of a scroll run.
void reportScroll(benchmark::State &state, const std::vector<double> &frames, double loadedKiB, int loadedRows)
{
    state.counters["frame_p99_us"] = percentile(frames, 0.99) * 1e6;
    state.counters["frame_median_us"] = percentile(frames, 0.5) * 1e6;
    state.counters["frames"] =
        double(frames.size()) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["loaded_kib"] = loadedKiB;
    state.counters["loaded_messages"] = double(loadedRows);
}

// The program ---------------------------------------------------------------------------------

/// The bridge over the stand-in, signed in as far as the conversation needs: its chat in the
/// session, read to its last message.
std::shared_ptr<TdlibBridge> startedBridge(std::size_t historyLength)
{
    auto bridge = std::make_shared<TdlibBridge>(TelegramApiCredentials{12345, "0123456789abcdef0123456789abcdef"});
    auto started = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
        co_await bridge.initialize();
        co_return true;
    };
    await(started(*bridge));
    bench_tdjson_stage_update(corvelle::bench::readChatUpdate(kChatId, historyLength).c_str());
    bench_tdjson_release_staged();
    runUntil([&] { return bridge->session()->state().chat(kChatId) != nullptr; });
    settle();
    return bridge;
}

void disposeBridge(TdlibBridge &bridge)
{
    auto disposed = [](TdlibBridge &bridge) -> QCoro::Task<bool> {
        co_await bridge.dispose();
        co_return true;
    };
    await(disposed(bridge));
    bench_tdjson_interrupt_receive();
}

/// The screen made and shown in the window's place for the chat, as a click on its row does.
ConversationScreen *openScreen(Window &window, const std::shared_ptr<TdlibBridge> &bridge,
                               std::unique_ptr<PaintWatch> &watch)
{
    auto *screen = new ConversationScreen(bridge, std::make_shared<AvatarCache>(bridge), kChatId);
    watch = std::make_unique<PaintWatch>(screen->view()->viewport(), screen->model());
    window.layout->addWidget(screen);
    screen->show();
    return screen;
}

void BM_ConversationOpen_Corvelle(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_history(kChatId, kOpenMessages);
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const std::shared_ptr<TdlibBridge> bridge = startedBridge(kOpenMessages);
    Window window;
    int rows = 0;
    int layouts = 0;
    for (auto _ : state) {
        std::unique_ptr<PaintWatch> watch;
        const auto start = std::chrono::steady_clock::now();
        ConversationScreen *screen = openScreen(window, bridge, watch);
        runUntil([&] { return watch->paintedRows; });
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        rows = screen->model()->rowCount();
        layouts += qobject_cast<const MessageDelegate *>(screen->view()->itemDelegate())->layoutCount();
        // Closing it, as Back does, outside the time.
        delete screen;
        watch.reset();
        settle();
    }
    if (rows != int(kOpenMessages))
        state.SkipWithError("the conversation showed another number of messages");
    state.counters["messages"] = double(rows);
    state.counters["layouts_per_open"] =
        double(layouts) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    disposeBridge(*bridge);
}

void BM_ConversationScroll_Corvelle(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_history(kChatId, kScrollMessages);
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const std::shared_ptr<TdlibBridge> bridge = startedBridge(kScrollMessages);
    Window window;

    const double residentAtStart = residentKiB();
    std::unique_ptr<PaintWatch> watch;
    ConversationScreen *screen = openScreen(window, bridge, watch);
    runUntil([&] { return watch->paintedRows; });
    window.fitViewport(screen->view()->viewport());
    const double residentOpen = residentKiB();
    ConversationModel *model = screen->model();
    const int openRows = model->rowCount();
    // The rest of the history, page by page, as scrolling up asks for it (the screen may have
    // asked for the next page already).
    auto loadOlder = [](ConversationModel &model) -> QCoro::Task<bool> {
        co_await model.loadOlder(int(kScrollMessages));
        co_return true;
    };
    while (!model->reachedStart()) {
        if (model->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            await(loadOlder(*model));
    }
    QListView &view = *screen->view();
    view.scrollToBottom();
    settle();
    view.viewport()->repaint();
    const double loadedKiB = residentKiB() - residentOpen;
    if (model->rowCount() != int(kScrollMessages))
        state.SkipWithError("the conversation loaded another number of messages");

    const auto *delegate = qobject_cast<const MessageDelegate *>(view.itemDelegate());
    const int layoutsAtLoad = delegate->layoutCount();
    std::vector<double> frames;
    int layoutsScrolling = 0;
    int passes = 0;
    for (auto _ : state) {
        const int before = delegate->layoutCount();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<double> pass = scrollPass(view, *watch);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        layoutsScrolling += delegate->layoutCount() - before;
        ++passes;
        frames.insert(frames.end(), pass.begin(), pass.end());
    }

    // The same frame painted again: nothing is laid out.
    const int beforeRepaints = delegate->layoutCount();
    for (int i = 0; i < 20; ++i)
        view.viewport()->repaint();
    const int layoutsRepainting = delegate->layoutCount() - beforeRepaints;
    // Every row's height asked for again at the same width: all are kept.
    const int beforeHeights = delegate->layoutCount();
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.widget = &view;
    for (int row = 0; row < model->rowCount(); ++row)
        delegate->sizeHint(option, model->index(row));
    const int layoutsForHeights = delegate->layoutCount() - beforeHeights;
    if (layoutsRepainting != 0 || layoutsForHeights != 0)
        state.SkipWithError("rows were laid out again without a change of their own or of the width");

    reportScroll(state, frames, loadedKiB, model->rowCount() - openRows);
    state.counters["opened_kib"] = residentOpen - residentAtStart;
    state.counters["layouts_at_load"] = layoutsAtLoad;
    state.counters["layouts_per_pass"] = double(layoutsScrolling) / std::max(1, passes);
    state.counters["layouts_repainting"] = layoutsRepainting;
    state.counters["layouts_heights_again"] = layoutsForHeights;
    state.counters["kept_layouts"] = delegate->keptLayouts();

    delete screen;
    watch.reset();
    settle();
    disposeBridge(*bridge);
}

// The bare program ----------------------------------------------------------------------------

/// A chat's messages, oldest first, in a plain vector; the display text is the message's text.
class BareMessageModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_messages.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        const std::string &text = _messages[std::size_t(index.row())].content.text;
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

    /// A page of the history, newest first, goes in above the rows.
    void prepend(std::vector<TelegramMessage> page)
    {
        if (page.empty())
            return;
        std::reverse(page.begin(), page.end());
        beginInsertRows({}, 0, int(page.size()) - 1);
        _messages.insert(_messages.begin(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        endInsertRows();
    }

    MessageId oldest() const { return _messages.empty() ? 0 : _messages.front().id; }

private:
    std::vector<TelegramMessage> _messages;
};

/// The bare program's side of the stand-in: requests with an "@extra", answers taken on the main
/// thread from a receive thread that parses them.
class BareClient {
public:
    BareClient()
        : _client(td_create_client_id())
        , _receiver([this](JsonObject object) {
            if (object.contains("@extra"))
                _answer = std::move(object);
        })
    {
    }

    /// Asks for up to a page of messages before `from` and reads them with the program's decoder.
    std::vector<TelegramMessage> history(MessageId from)
    {
        JsonObject request(Json{{"@type", "getChatHistory"},
                                {"chat_id", kChatId},
                                {"from_message_id", from},
                                {"offset", 0},
                                {"limit", kPage},
                                {"only_local", false}});
        request.set("@extra", "req" + std::to_string(_next++));
        _answer.reset();
        td_send(_client, request.json().dump().c_str());
        runUntil([&] { return _answer.has_value(); });
        std::vector<TelegramMessage> messages;
        const auto found = _answer->json().find("messages");
        if (found != _answer->json().end() && found->is_array()) {
            messages.reserve(found->size());
            for (const Json &message : *found)
                if (auto decoded = decodeMessage(message))
                    messages.push_back(std::move(*decoded));
        }
        return messages;
    }

private:
    int _client;
    std::optional<JsonObject> _answer;
    std::int64_t _next = 0;
    corvelle::bench::BatchReceiver _receiver;
};

/// The least a list of texts needs: each row's text wrapped to the viewport's width with a small
/// margin, measured with the font's metrics and drawn with QPainter::drawText, nothing kept.
class PlainTextDelegate : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    static constexpr int kMargin = 6;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::TextWordWrap,
                          index.data(Qt::DisplayRole).toString());
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QListView *>(option.widget);
        const int width = view ? view->viewport()->width() : option.rect.width();
        const QRect bounds = option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * kMargin), 1 << 24),
                                                             Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
        return {width, bounds.height() + 2 * kMargin};
    }
};

/// A plain list view as the conversation's is set up, with the plain text delegate.
QListView *bareView(QAbstractItemModel *model)
{
    auto *view = new QListView;
    view->setItemDelegate(new PlainTextDelegate(view));
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(false);
    view->setWordWrap(true);
    view->setModel(model);
    return view;
}

void BM_ConversationOpen_Bare(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_history(kChatId, kOpenMessages);
    BareClient client;
    Window window;
    int rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto *model = new BareMessageModel;
        QListView *view = bareView(model);
        model->setParent(view);
        PaintWatch watch(view->viewport(), model);
        window.layout->addWidget(view);
        view->show();
        model->prepend(client.history(0));
        view->scrollToBottom();
        runUntil([&] { return watch.paintedRows; });
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        rows = model->rowCount();
        delete view;
        settle();
    }
    if (rows != int(kOpenMessages))
        state.SkipWithError("the list showed another number of messages");
    state.counters["messages"] = double(rows);
}

void BM_ConversationScroll_Bare(benchmark::State &state)
{
    bench_tdjson_reset();
    bench_tdjson_set_history(kChatId, kScrollMessages);
    BareClient client;
    Window window;

    const double residentAtStart = residentKiB();
    auto *model = new BareMessageModel;
    QListView *view = bareView(model);
    model->setParent(view);
    PaintWatch watch(view->viewport(), model);
    window.layout->addWidget(view);
    view->show();
    model->prepend(client.history(0));
    view->scrollToBottom();
    runUntil([&] { return watch.paintedRows; });
    window.fitViewport(view->viewport());
    const double residentOpen = residentKiB();
    const int openRows = model->rowCount();
    // The rest gathered first and then put in at once: Qt's delegate keeps no heights, so the
    // view would measure every row again after each page.
    std::vector<TelegramMessage> older;
    for (std::vector<TelegramMessage> page = client.history(model->oldest()); !page.empty();
         page = client.history(older.back().id))
        older.insert(older.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    model->prepend(std::move(older));
    view->scrollToBottom();
    settle();
    view->viewport()->repaint();
    const double loadedKiB = residentKiB() - residentOpen;
    if (model->rowCount() != int(kScrollMessages))
        state.SkipWithError("the list loaded another number of messages");

    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<double> pass = scrollPass(*view, watch);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        frames.insert(frames.end(), pass.begin(), pass.end());
    }
    reportScroll(state, frames, loadedKiB, model->rowCount() - openRows);
    state.counters["opened_kib"] = residentOpen - residentAtStart;
    delete view;
    settle();
}

} // namespace

BENCHMARK(BM_ConversationOpen_Bare)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationOpen_Corvelle)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
// Each process loads the 10,000 messages once, then scrolls through them twice.
BENCHMARK(BM_ConversationScroll_Bare)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationScroll_Corvelle)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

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

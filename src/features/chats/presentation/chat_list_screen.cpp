#include "features/chats/presentation/chat_list_screen.h"

#include "core/error/errors.h"
#include "core/scope/async_value.h"
#include "core/ui/app_bar.h"
#include "core/ui/badge.h"
#include "core/ui/circular_progress.h"
#include "core/ui/divider.h"
#include "core/ui/icon_button.h"
#include "core/ui/material_color.h"
#include "core/ui/message_panel.h"
#include "core/ui/theme.h"
#include "features/telegram/application/telegram_providers.h"

#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

namespace corvelle {

namespace {

// Material list rows: 16-pixel insets, 8 pixels above and below the text, one-line rows at
// least 56 pixels high and two-line rows 72.
constexpr int kInset = 16;
constexpr int kVerticalPadding = 8;
constexpr int kOneLineHeight = 56;
constexpr int kTwoLineHeight = 72;
constexpr int kBadgeDiameter = 20;

struct TileFonts {
    QFont title = typeStyle(TypeRole::BodyLarge);
    QFont preview = typeStyle(TypeRole::BodyMedium);
    int titleLine = typeLineHeight(TypeRole::BodyLarge);
    int previewLine = typeLineHeight(TypeRole::BodyMedium);
};

const TileFonts &tileFonts()
{
    static const TileFonts fonts;
    return fonts;
}

/// The width of the row's text column.
int textWidth(int rowWidth, qint64 unreadCount)
{
    const int badgeSpace = unreadCount >= 1 ? kBadgeDiameter + kInset : 0;
    return std::max(1, rowWidth - 2 * kInset - badgeSpace);
}

/// Lays the title out over as many lines as it needs, within `width`.
int layoutTitle(QTextLayout &layout, int width)
{
    const TileFonts &fonts = tileFonts();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(fonts.title);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * fonts.titleLine));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

int rowWidthOf(const QStyleOptionViewItem &option)
{
    if (auto *view = qobject_cast<const QListView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

} // namespace

ChatListModel::ChatListModel(TelegramChatList chats, QObject *parent)
    : QAbstractListModel(parent)
    , _chats(std::move(chats))
{
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_chats->size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TelegramChat &row = chat(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(row.title);
    case Qt::AccessibleTextRole: {
        QString text = QString::fromStdString(row.title);
        if (row.lastMessagePreview)
            text += QStringLiteral(", ") + QString::fromStdString(*row.lastMessagePreview);
        if (row.unreadCount >= 1)
            text += QStringLiteral(", %1 unread").arg(row.unreadCount);
        return text;
    }
    case PreviewRole:
        return row.lastMessagePreview ? QString::fromStdString(*row.lastMessagePreview) : QVariant();
    case HasPreviewRole:
        return row.lastMessagePreview.has_value();
    case UnreadCountRole:
        return QVariant::fromValue<qint64>(row.unreadCount);
    default:
        return {};
    }
}

Qt::ItemFlags ChatListModel::flags(const QModelIndex &index) const
{
    // Rows only show: they cannot be selected or opened.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QSize ChatTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TileFonts &fonts = tileFonts();
    const int width = textWidth(rowWidthOf(option), index.data(ChatListModel::UnreadCountRole).value<qint64>());
    QTextLayout title(index.data(Qt::DisplayRole).toString());
    const int titleLines = layoutTitle(title, width);
    const bool hasPreview = index.data(ChatListModel::HasPreviewRole).toBool();
    const int textHeight = titleLines * fonts.titleLine + (hasPreview ? fonts.previewLine : 0);
    const int minimum = hasPreview ? kTwoLineHeight : kOneLineHeight;
    return {rowWidthOf(option), std::max(minimum, textHeight + 2 * kVerticalPadding)};
}

void ChatTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &scheme = ColorScheme::appScheme();
    const TileFonts &fonts = tileFonts();
    const QRect rect = option.rect;
    const qint64 unread = index.data(ChatListModel::UnreadCountRole).value<qint64>();
    const bool hasPreview = index.data(ChatListModel::HasPreviewRole).toBool();
    const int width = textWidth(rect.width(), unread);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QTextLayout title(index.data(Qt::DisplayRole).toString());
    const int titleLines = layoutTitle(title, width);
    const int textHeight = titleLines * fonts.titleLine + (hasPreview ? fonts.previewLine : 0);
    const QPointF textTop(rect.left() + kInset, rect.top() + (rect.height() - textHeight) / 2.0);

    painter->setPen(toQColor(scheme.onSurface));
    title.draw(painter, textTop);

    if (hasPreview) {
        painter->setFont(fonts.preview);
        painter->setPen(toQColor(scheme.onSurfaceVariant));
        const QString preview = QFontMetrics(fonts.preview).elidedText(
            index.data(ChatListModel::PreviewRole).toString().simplified(), Qt::ElideRight, width);
        const QRectF line(textTop.x(), textTop.y() + titleLines * fonts.titleLine, width, fonts.previewLine);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, preview);
    }

    if (unread >= 1)
        paintBadge(*painter, QPointF(rect.right() + 1 - kInset - kBadgeDiameter / 2.0, rect.center().y() + 0.5), unread);

    if (index.row() + 1 < index.model()->rowCount())
        paintDivider(*painter, rect);
    painter->restore();
}

ChatListScreen::ChatListScreen(QWidget *parent)
    : Screen(parent)
{
}

QWidget *ChatListScreen::build(BuildContext &context)
{
    const Content next = when(
        context.watch(chatsProvider), [] { return Content(std::monostate()); },
        [](const std::exception_ptr &error, const StackTrace &) {
            return Content(QStringLiteral("Could not load chats: ") + QString::fromStdString(errorText(error)));
        },
        [](const TelegramChatList &list) {
            return list->empty() ? Content(QString::fromLatin1(emptyMessage)) : Content(list);
        });

    // The page stays; a build only changes what the body shows, and only when that differs, so
    // a refreshed list keeps its place (and its scroll position) while the new one loads.
    QWidget *page = body();
    if (!page) {
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new AppBar(QString::fromLatin1(barTitle));
        auto *refresh = new IconButton(IconGlyph::Refresh, QStringLiteral("Refresh"));
        connect(refresh, &QAbstractButton::clicked, refresh,
                [scope = &context.scope()] { scope->invalidate(chatsProvider); });
        bar->addActionWidget(refresh);
        layout->addWidget(bar);
        auto *holder = new QWidget;
        _contentHolder = new QStackedLayout(holder);
        layout->addWidget(holder, 1);
    } else if (next == _shown) {
        return page;
    }

    _shown = next;
    QPointer<QWidget> old = _content;
    _content = _contentFor(next);
    _contentHolder->addWidget(_content);
    _contentHolder->setCurrentWidget(_content);
    if (old) {
        _contentHolder->removeWidget(old);
        old->deleteLater();
    }
    return page;
}

QWidget *ChatListScreen::_contentFor(const Content &content)
{
    if (std::holds_alternative<std::monostate>(content))
        return new ProgressPlaceholder;
    if (const auto *message = std::get_if<QString>(&content))
        return new MessagePanel(*message);
    // The view is set up completely before it gets its rows: some settings (the scroll mode
    // among them) lay out the whole list at once when a model is already there, which for a
    // long list costs many times what the first frame needs. Batched, the view lays out the
    // rows that the first frame shows and the rest on later turns of the event loop.
    auto *view = new QListView;
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(100);
    view->setItemDelegate(new ChatTileDelegate(view));
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setResizeMode(QListView::Adjust);
    view->setAccessibleName(QString::fromLatin1(barTitle));
    view->setModel(new ChatListModel(std::get<TelegramChatList>(content), view));
    return view;
}

} // namespace corvelle

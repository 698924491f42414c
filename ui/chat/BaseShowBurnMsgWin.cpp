/*
 * Shows a text meant to be read once, or the progress and failure of a download, in a small frame
 * of at most 600 by 600 pixels. The constructor stacks all parts and hides the text, the progress
 * bar and the failure row; showText, setProgress and showFailure then reveal what they need. Call
 * showText before showAndActive, because the latter measures the laid-out text to choose the
 * window height. One event filter covers the window, the browser and its viewport.
 */
#include "ui/chat/BaseShowBurnMsgWin.h"

#include "foundation/HtmlUtil.h"
#include "foundation/gui/WindowHelpers.h"
#include "ui/chat/ChatLook.h"
#include "ui/chat/FaceManager.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/LinkOpener.h"
#include "ui/kit/ProgressBar.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/VBoxLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used twice, for the button's size in the constructor and for its border image in loadSkin. Both
// must name the same picture, or the image is stretched to a foreign size.
QString burnPicture()
{
    return ChatLook::imageRoot() + QStringLiteral("/public/btn_burn.png");
}

} // namespace

CBaseShowBurnMsgWin::CBaseShowBurnMsgWin(QWidget* parent, Qt::WindowFlags flags) : CFrame(parent, flags)
{
    setObjectName(QStringLiteral("CBaseShowBurnMsgWin"));
    setResizeDisabled(true);
    setMaximumSize(MaxSide, MaxSide);
    setWindowTitle(QStringLiteral("阅后即焚"));
    // An object may filter itself: keys sent to the window are then swallowed before its own key
    // handler runs.
    installEventFilter(this);

    auto* inner = new CVBoxLayout(this);
    inner->setObjectName(QStringLiteral("burnInner"));
    inner->setContentsMargins(14, 0, 14, 0);

    auto* head = new CHBoxLayout(inner);
    head->setFixedHeight(36);
    m_burnButton = new CPushButton(head);
    m_burnButton->setObjectName(QStringLiteral("burnFlag"));
    m_burnButton->setFocusPolicy(Qt::NoFocus);
    m_burnButton->setAccessibleName(QStringLiteral("阅后即焚"));
    const QPixmap flame(burnPicture());
    // A picture that fails to load has size 0 by 0, which would fix the button at nothing, so 24
    // by 24 stands in.
    m_burnButton->setFixedSize(flame.isNull() ? QSize(24, 24) : flame.size());
    m_tipLabel = new CLabel(QStringLiteral("ta悄悄对你说"), head);
    m_tipLabel->setObjectName(QStringLiteral("burnTip"));
    // The tip carries the peer's name: shown as it is, never read as markup.
    m_tipLabel->setTextFormat(Qt::PlainText);
    QWidget* bar = createTitleBar();
    if (auto* title = qobject_cast<CCustomTitleBar*>(bar)) {
        title->setMinBtnVisible(false);
        title->setMaxBtnVisible(false);
    }
    head->addWidget(m_burnButton);
    head->addSpacing(5);
    head->addWidget(m_tipLabel);
    head->addWidget(bar, 1);

    auto* line = new QWidget(inner);
    line->setObjectName(QStringLiteral("burnLine"));
    line->setFixedHeight(1);

    m_browser = new QTextBrowser(inner);
    m_browser->setObjectName(QStringLiteral("burnText"));
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    m_browser->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Read once: links can be clicked, nothing can be selected or copied.
    m_browser->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_browser->setAcceptRichText(true);
    // Otherwise the browser would follow a clicked link itself and replace the message with the
    // target. With this off, anchorClicked still fires and the handler below opens the link.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->installEventFilter(this);
    // The viewport is a widget of its own, and a filter on the browser does not see events sent to
    // it.
    m_browser->viewport()->installEventFilter(this);
    m_browser->hide();
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLinkOrTell(url.toString(), this); });

    m_progressBar = new CProgressBar(inner);
    m_progressBar->setObjectName(QStringLiteral("burnProgress"));
    m_progressBar->setFixedHeight(8);
    m_progressBar->hide();

    m_failureRow = new CHBoxLayout(inner);
    m_failureLabel = new CLabel(m_failureRow);
    m_failureLabel->setObjectName(QStringLiteral("burnFailure"));
    m_failureLabel->setWordWrap(true);
    m_retryButton = new CPushButton(QStringLiteral("重新接收"), m_failureRow);
    m_retryButton->setObjectName(QStringLiteral("burnRetry"));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    m_retryButton->setFixedSize(64, 24);
    // The member is a plain QWidget pointer, so addWidget needs the cast back. It holds only as
    // long as the row is created as a CHBoxLayout above.
    static_cast<CHBoxLayout*>(m_failureRow)->addWidget(m_failureLabel, 1);
    static_cast<CHBoxLayout*>(m_failureRow)->addWidget(m_retryButton);
    m_failureRow->hide();
    // The lambda calls the virtual onRetry, so a derived override runs without a connection of its
    // own.
    connect(m_retryButton, &QPushButton::clicked, this, [this] { onRetry(); });

    inner->addWidget(head);
    inner->addSpacing(2);
    inner->addWidget(line);
    inner->addSpacing(15);
    inner->addWidget(m_browser, 1);
    inner->addWidget(m_progressBar);
    inner->addWidget(m_failureRow);
    inner->addSpacing(15);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(inner);
    setRoundMask(true);
    initShadow(inner);
    updateMask();
}

void CBaseShowBurnMsgWin::loadSkin()
{
    // The # selectors match the object names set in the constructor. Renaming a widget there drops
    // its rule here without any error.
    setStyleSheet(ChatLook::subWindowFrameRule(QStringLiteral("CBaseShowBurnMsgWin"))
        + QStringLiteral("#burnLine { background: #ffe6e6e6; }"
                         "#burnTip { font-family: \"Microsoft YaHei\"; font-size: 12px; color: #ff666666; }"
                         "#burnText { font-family: \"Microsoft YaHei\"; font-size: 13px; color: #ff010101;"
                         " padding: 0px; border: 0px; background: transparent; }"
                         "#burnFailure { font-family: \"Microsoft YaHei\"; font-size: 12px; color: #ffde5145; }"
                         "#burnRetry { font-family: \"Microsoft YaHei\"; font-size: 12px; color: #ffffffff;"
                         " background: #ff159deb; border: none; border-radius: 2px; }"));
    m_browser->verticalScrollBar()->setStyleSheet(CSkinManager::verticalScrollBarStyle());
    m_burnButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-image: url(%1); }").arg(burnPicture()));
}

bool CBaseShowBurnMsgWin::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing typed reaches the text: no copying, no selecting by keys.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        return true;
    return CFrame::eventFilter(watched, event);
}

void CBaseShowBurnMsgWin::showText(const std::wstring& text)
{
    if (text.empty())
        return;
    m_browser->show();
    QString html = QString::fromStdWString(text);
    // Without a face manager the text is escaped by hand: a<b becomes a&lt;b, and setHtml shows it
    // as typed. This has to come before the links are added, as escaping later would turn the link
    // tags into visible text.
    if (CFaceManager* faces = CFaceManager::instance())
        faces->faceTextToHtml(html, 24, 24, true);
    else
        html = html.toHtmlEscaped();
    QString linked;
    // The result is taken over only when the call returns true; otherwise the text from the step
    // above stays.
    if (linkifyText(html, linked))
        html = linked;
    m_browser->setHtml(html);
}

void CBaseShowBurnMsgWin::setTipText(const QString& text)
{
    m_tipLabel->setText(text);
}

QString CBaseShowBurnMsgWin::tipText() const
{
    return m_tipLabel->text();
}

void CBaseShowBurnMsgWin::setProgress(int percent)
{
    m_progressBar->setValue(percent);
    // Tested before setVisible, so the window is resized only when the bar appears: 0 gives 600 by
    // 100, a following 50 leaves the size alone, and 100 hides the bar. isHidden also works while
    // the window itself is not shown yet, when isVisible would be false for every child.
    if (m_progressBar->isHidden() && percent < 100)
        resize(MaxSide, 100);
    m_progressBar->setVisible(percent < 100);
    // A value below 100 means a transfer is running, so an earlier failure is withdrawn. At 100
    // the failure row is left as it is.
    if (percent < 100)
        m_failureRow->hide();
}

void CBaseShowBurnMsgWin::showFailure(const QString& reason)
{
    m_progressBar->hide();
    m_failureLabel->setText(reason);
    m_failureRow->show();
    // Makes room for the reason and the button but never lowers a window that is already taller.
    if (height() < 100)
        resize(MaxSide, 100);
}

void CBaseShowBurnMsgWin::showAndActive()
{
    // Has to come first: the browser counts as visible, and has its real width, only once the
    // window is shown.
    CFrame::showAndActive();
    if (m_browser->isVisible()) {
        m_browser->document()->setTextWidth(m_browser->viewport()->width());
        // Rounded up, so that a height of 41.2 gives 42 and the last line is not cut.
        const int documentHeight = static_cast<int>(std::ceil(m_browser->document()->size().height()));
        // Swaps the browser's present height for that of the text. With a window of 400, a browser
        // of 300 and a text of 50 this gives 50 + 400 - 300 + 10 = 160. Under a limit of 600 that
        // is applied, with the browser fixed at 55; a text of 520 would give 630, so the size
        // stays and the browser scrolls.
        const int newHeight = documentHeight + height() - m_browser->height() + 10;
        if (newHeight < maximumHeight()) {
            m_browser->setFixedHeight(documentHeight + 5);
            setFixedHeight(newHeight);
        }
    }
    // Comes last because the centre depends on the final size.
    centerWindow(this);
}

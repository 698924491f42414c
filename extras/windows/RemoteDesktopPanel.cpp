/*
 * Builds the two request pages of the side panel, remote desktop and video call, and the look of
 * their buttons. Clicks pass through small slots and leave as signals; the pages neither close
 * themselves nor change state on a click. The remote-desktop page keeps all its buttons from the
 * start and switches between looks by showing and hiding them. Its status text is measured again
 * whenever the text or the page's size changes, so that wrapped lines come out about equally long.
 */
#include "extras/windows/RemoteDesktopPanel.h"

#include "extras/windows/WindowParts.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinImageRoot.h"
#include "ui/kit/StyleManager.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QTextLayout>
#include <QVBoxLayout>

// Outside any namespace, as Q_INIT_RESOURCE requires.
void initRtcPanelResources()
{
    // The initialiser of a static local runs once, on the first call, so each constructor can call
    // this function freely.
    static const bool done = [] {
        Q_INIT_RESOURCE(rtc);
        return true;
    }();
    (void)done;
}

namespace {

// Qt reads eight hex digits as alpha, red, green, blue: "#ffda4f47" is opaque (ff) with red da,
// green 4f and blue 47.
const char* const kRefuseColor = "#ffda4f47";
const char* const kAcceptColor = "#ff60ae40";

// A button that shows only its picture, as large as the picture.
void showPicture(CPushButton* button, const QString& path)
{
    const QPixmap picture(path);
    // A picture that fails to load has size 0 x 0, and fixing that size would make the button
    // vanish; it keeps its own size instead.
    if (!picture.isNull())
        button->setFixedSize(picture.size());
    CStyleManager look(button);
    look.setBackgroundImage(path);
    look.setBorderSize(0);
}

QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font(QString::fromLatin1(extras_windows::kFontFamily));
    font.setPixelSize(14);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

} // namespace

CPushButton* rtc_panels::makeButton(const QString& text, const char* background, QWidget* parent)
{
    auto* button = new CPushButton(text, parent);
    button->setFixedSize(80, 28);
    CStyleManager look(button);
    look.setBackgroundColor(QColor(QString::fromLatin1(background)));
    look.setRadius(5);
    look.setFontFamily(QString::fromLatin1(extras_windows::kFontFamily));
    look.setFontSize(14);
    look.setTextColor(QColor(QStringLiteral("#ffffffff")));
    return button;
}

// ---- remote desktop ----------------------------------------------------------------

CRemoteDesktopPanel::CRemoteDesktopPanel(QWidget*)
    : CVBoxLayout(nullptr)
{
    // Must run before setRequestMode at the end, which loads a picture.
    initRtcPanelResources();
    auto* upper = new CVBoxLayout(this);
    upper->addSpacing(10);
    m_picture = new CPushButton(upper);
    // A picture only: it is called what it shows.
    m_picture->setAccessibleName(QStringLiteral("远程协助"));
    upper->addWidget(m_picture, 0, Qt::AlignHCenter | Qt::AlignTop);
    upper->addStretch();
    m_status = textLabel(QString(), upper);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(50, 0, 50, 0);
    // The tabs' style sheet reaches this label too; its own keeps the margins.
    m_status->setStyleSheet(QStringLiteral("QLabel { padding-left: 50px; padding-right: 50px; }"));
    upper->addWidget(m_status, 0, Qt::AlignHCenter);
    upper->addStretch();
    addWidget(upper, 1);

    addSpacing(5);
    auto* row = new CHBoxLayout(this);
    row->setFixedHeight(30);
    row->setSpacing(30);
    row->addStretch();
    m_refuse = rtc_panels::makeButton(QStringLiteral("拒绝"), kRefuseColor, row);
    m_accept = rtc_panels::makeButton(QStringLiteral("接受"), kAcceptColor, row);
    m_cancel = rtc_panels::makeButton(QStringLiteral("取消"), kRefuseColor, row);
    m_disconnect = rtc_panels::makeButton(QStringLiteral("断开"), kRefuseColor, row);
    // All four buttons live in one row; setRequestMode and setActive decide which of them show.
    for (CPushButton* button : {m_refuse, m_accept, m_cancel, m_disconnect})
        row->addWidget(button);
    row->addStretch();
    addWidget(row);
    addSpacing(40);

    connect(m_refuse, &QPushButton::clicked, this, &CRemoteDesktopPanel::onBtnRefuseCliceed);
    connect(m_accept, &QPushButton::clicked, this, &CRemoteDesktopPanel::onBtnAcceptCliceed);
    connect(m_cancel, &QPushButton::clicked, this, &CRemoteDesktopPanel::onBtnCancelCliceed);
    connect(m_disconnect, &QPushButton::clicked, this, &CRemoteDesktopPanel::onBtnCancelCliceed);

    m_disconnect->hide();
    // The page starts in the outgoing look. This comes last because it needs the picture button
    // and all four others to exist.
    setRequestMode(true);
}

void CRemoteDesktopPanel::setPicture(const QString& name)
{
    // The path is kept as well as shown, so that pictureImage() can tell which picture is up.
    m_pictureImage = skinImageRoot() + QStringLiteral("/public/") + name;
    showPicture(m_picture, m_pictureImage);
}

void CRemoteDesktopPanel::setRequestMode(bool outgoing)
{
    setPicture(outgoing ? QStringLiteral("remote_staus_ask.png") : QStringLiteral("remote_status_request.png"));
    m_cancel->setVisible(outgoing);
    m_refuse->setVisible(!outgoing);
    m_accept->setVisible(!outgoing);
    // Hidden in both request looks, so a page that was running can be turned back into a request.
    m_disconnect->hide();
}

void CRemoteDesktopPanel::setActive()
{
    m_refuse->hide();
    m_accept->hide();
    m_cancel->hide();
    m_disconnect->show();
    setPicture(QStringLiteral("remote_status_request.png"));
}

void CRemoteDesktopPanel::setStatusText(const QString& text)
{
    // The text is set first because balanceStatus measures what the label holds.
    m_status->setText(text);
    balanceStatus();
}

void CRemoteDesktopPanel::resizeEvent(QResizeEvent* event)
{
    CVBoxLayout::resizeEvent(event);
    // The panel's width decides how much room the text has, so each resize needs a new
    // measurement.
    balanceStatus();
}

void CRemoteDesktopPanel::balanceStatus()
{
    // A text that wraps is given lines of even length: "的计算机" is not
    // left with its last character on a line of its own.
    const int margins = 100;
    const int room = width() - margins;
    const QString text = m_status->text();
    // Applies the style sheet's font now; before the label is first shown, font() could still
    // return another one and the measurement would be off.
    m_status->ensurePolished();
    const QFont font = m_status->font();
    const int whole = QFontMetrics(font).horizontalAdvance(text);
    // The text fits on one line, or the panel has no usable width yet. An earlier setFixedWidth
    // fixed both the minimum and the maximum, so both are released.
    if (room <= 0 || whole <= room) {
        m_status->setMinimumWidth(0);
        m_status->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    const int lines = wrappedLineCount(text, font, room);
    // Starts from the average line length. In a panel 250 wide the room is 150; a text of 220 that
    // wraps to 2 lines starts at 110, not 150.
    int narrow = whole / lines;
    // Lines break unevenly, so the average may be too narrow and need an extra line. The width
    // grows pixel by pixel until the line count is back, and stops at room, where that count was
    // taken.
    while (narrow < room && wrappedLineCount(text, font, narrow) > lines)
        ++narrow;
    // The padding is added back because the fixed width is that of the whole label: a text width
    // of 110 gives a label of 210.
    m_status->setFixedWidth(narrow + margins);
}

int wrappedLineCount(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    // Breaks between words where it can, and inside a word only when the word alone is too long
    // for the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    // Setting the width decides how much text a line takes, so it must happen before the next
    // createLine, which continues after that text and returns an invalid line when none is left.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return count;
}

void CRemoteDesktopPanel::onBtnRefuseCliceed(bool)
{
    // Nothing is hidden or closed here; the side panel does that in answer to the signal.
    emit refuse();
}

void CRemoteDesktopPanel::onBtnAcceptCliceed(bool)
{
    emit accept();
}

void CRemoteDesktopPanel::onBtnCancelCliceed(bool)
{
    emit cancel();
}

// ---- video ------------------------------------------------------------------------

CVideoAcceptPanel::CVideoAcceptPanel(QWidget* parent)
    : CVBoxLayout(parent)
{
    // Registers the resources before the call picture below is loaded.
    initRtcPanelResources();
    auto* upper = new CVBoxLayout(this);
    // The coloured area has a fixed height, and the stretches inside it centre the picture and
    // text; the last stretch of the page takes the height left below the buttons.
    upper->setFixedHeight(180);
    {
        CStyleManager look(upper);
        look.setBackgroundColor(QColor(QStringLiteral("#ff50b8df")));
    }
    upper->addStretch();
    auto* picture = new CPushButton(upper);
    picture->setAccessibleName(QStringLiteral("视频通话"));
    showPicture(picture, skinImageRoot() + QStringLiteral("/public/video_call.png"));
    upper->addWidget(picture, 0, Qt::AlignHCenter);
    QLabel* text = textLabel(QStringLiteral("对方邀请你视频通话..."), upper);
    text->setFixedHeight(30);
    text->setStyleSheet(QStringLiteral("color: #ffffffff; background: transparent;"));
    upper->addWidget(text);
    upper->addSpacing(30);
    upper->addStretch();
    addWidget(upper);

    addSpacing(5);
    auto* row = new CHBoxLayout(this);
    row->setFixedHeight(30);
    row->addStretch();
    m_refuse = rtc_panels::makeButton(QStringLiteral("拒绝"), kRefuseColor, row);
    row->addWidget(m_refuse);
    row->addSpacing(40);
    m_accept = rtc_panels::makeButton(QStringLiteral("接听"), kAcceptColor, row);
    row->addWidget(m_accept);
    row->addStretch();
    addWidget(row);
    addStretch();

    connect(m_refuse, &QPushButton::clicked, this, &CVideoAcceptPanel::onBtnRefuseCliceed);
    connect(m_accept, &QPushButton::clicked, this, &CVideoAcceptPanel::onBtnAcceptCliceed);
}

void CVideoAcceptPanel::onBtnRefuseCliceed(bool)
{
    // As on the remote-desktop page, the click is only passed on; the side panel removes the tab.
    emit refuse();
}

void CVideoAcceptPanel::onBtnAcceptCliceed(bool)
{
    emit accept();
}

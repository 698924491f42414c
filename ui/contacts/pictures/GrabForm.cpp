/*
 * Shows a frozen picture of the desktop, lets the mouse mark a region and draw on it, and yields
 * the result as a pixmap or an image file. The constructor takes the picture before the form can
 * appear in it; the canvas, a CGrabLabel, then keeps the selection and passes mouse events to the
 * on_label slots. A press stores m_base, the picture beneath the stroke, moves draw on copies of
 * it, and a release ends the stroke. Event positions are in canvas units and pictures in device
 * pixels, so drawing multiplies by CGrabLabel::deviceScale(). Finishing and saving both burn in
 * open text before they grab the selection.
 */
#include "ui/contacts/pictures/GrabForm.h"

#include "foundation/gui/FileDialogs.h"
#include "foundation/gui/UserDialogs.h"
#include "ui/contacts/pictures/GrabGeometry.h"
#include "ui/contacts/pictures/GrabLabel.h"
#include "ui/contacts/pictures/PicturesUi.h"
#include "ui/kit/HBoxLayout.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/SkinImageRoot.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <cstdlib>

namespace {

// One source shared by all forms, made at the first call. While it holds no function the
// constructor uses captureScreens(). A form reads it once, in its constructor, so a source has to
// be set before the form is made.
CGrabForm::ScreenSource& screenSource()
{
    static CGrabForm::ScreenSource source;
    return source;
}

// Square caps reach half the pen width past each end, so the short segments of a brush stroke
// overlap instead of leaving gaps. Bevel joins cut sharp corners flat, where a mitre would stick
// out.
QPen toolPen(const QColor& colour, int width)
{
    QPen pen(colour, width, Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

// The picture files this system can write, of png, bmp, jpg and tif (GIF
// has no writer, TIFF only with its plug-in); offering others would only
// fail later.
QString writableImagesFilter()
{
    // Without a TIFF writer, for example, the filter reads "Images (*.png *.bmp *.jpg)".
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    QStringList patterns;
    for (const char* suffix : {"png", "bmp", "jpg", "tif"}) {
        if (writable.contains(QByteArray(suffix))) {
            patterns << QStringLiteral("*.") + QLatin1String(suffix);
        }
    }
    return QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The default m_saveAsker. It has the signature of SaveAsker, so setSaveAsker() can put another
// function in place of the file dialog.
QString askSaveFileName(QWidget* parent, const QString& title, const QString& name, const QString& filter)
{
    return askFileToSave(parent, title, name, filter);
}

} // namespace

// Flags of zero, the default, select a frameless window that stays on top; flags that are given
// replace this set whole. The tool bar and the text box are children of the form, not of the
// canvas, so placing them at a canvas position needs m_canvas->pos() added.
CGrabForm::CGrabForm(QWidget* parent, Qt::WindowFlags flags)
    : CFrame(parent, flags ? flags
                           : Qt::WindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint))
    , m_saveAsker(askSaveFileName)
{
    initPicturesResources();
    setObjectName(QStringLiteral("GrabForm"));
    setAccessibleName(tr("截图"));
    setResizeDisabled(true);

    // Taken while the form is still hidden, otherwise the form would be in its own picture.
    m_screen = screenSource() ? screenSource()() : captureScreens();
    // With a ratio of 1, width() and height() count device pixels, which the division by the scale
    // below relies on.
    m_screen.setDevicePixelRatio(1);
    m_screenWidth = m_screen.width();
    m_screenHeight = m_screen.height();

    // Placed by hand, centred at its own size (resizeEvent).
    m_canvas = new CGrabLabel(this);
    m_canvas->setObjectName(QStringLiteral("grabCanvas"));
    {
        CStyleManager look(m_canvas);
        look.setBackgroundColor(QColor(Qt::red));
    }
    m_canvas->setImage(m_screen, 0, 0, QRect());
    const int e = CGrabLabel::deviceScale();
    // A picture of 2880 x 1800 at scale 2 gives a canvas of 1440 x 900. The lower bound of 1 keeps
    // a valid size when the picture is null.
    m_canvas->setFixedSize(std::max(1, m_screenWidth / e), std::max(1, m_screenHeight / e));
    m_canvas->setMagnifier(true);
    m_canvas->setSizeTip(true);
    m_canvas->setFocus();

    m_textBox = new CHBoxLayout(this);
    m_textBox->boxLayout()->setContentsMargins(-1, -1, -1, -1);
    m_textEdit = new QTextEdit(m_textBox);
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textBox->addWidget(m_textEdit);
    m_textBox->hide();

    m_toolBar = new CHBoxLayout(this);
    m_toolBar->setObjectName(QStringLiteral("grabToolBar"));
    m_toolBar->setFixedSize(300, 30);
    m_toolBar->addStretch();
    // Picture-only buttons, each called what it does.
    const struct {
        CPushButton** slot;
        const char* name;
        QString said;
    } buttons[] = {{&m_rectBtn, "rectBtn", tr("矩形")},     {&m_ellipseBtn, "ellipseBtn", tr("椭圆")},
                   {&m_arrowBtn, "arrowBtn", tr("箭头")},   {&m_brushBtn, "brushBtn", tr("画笔")},
                   {&m_mosaicBtn, "mosaicBtn", tr("马赛克")}, {&m_textBtn, "textBtn", tr("文字")},
                   {&m_saveBtn, "saveBtn", tr("保存")},     {&m_cancelBtn, "cancelBtn", tr("取消")},
                   {&m_okBtn, "okBtn", tr("完成")}};
    // Each entry holds the address of a member, so this loop fills the button members. It has to
    // run before the connect calls and loadSkin(), which use them.
    for (const auto& button : buttons) {
        *button.slot = new CPushButton(m_toolBar);
        (*button.slot)->setObjectName(QLatin1String(button.name));
        (*button.slot)->setAccessibleName(button.said);
        m_toolBar->addWidget(*button.slot);
    }
    m_toolBar->addStretch();
    m_toolBar->hide();

    m_textFont = font();
    m_textFont.setPointSize(16);

    connect(m_canvas, &CGrabLabel::grab_mousemove, this, &CGrabForm::on_label_mousemove);
    connect(m_canvas, &CGrabLabel::grab_mousepress, this, &CGrabForm::on_label_mousepress);
    connect(m_canvas, &CGrabLabel::grab_mouserelease, this, &CGrabForm::on_label_mouserelease);
    connect(m_canvas, &CGrabLabel::grab_mouseDoubleClick, this, &CGrabForm::on_label_mouseDoubleClick);
    connect(m_rectBtn, &QPushButton::clicked, this, &CGrabForm::RectangleDraw_btn);
    connect(m_ellipseBtn, &QPushButton::clicked, this, &CGrabForm::RangleDraw_btn);
    connect(m_arrowBtn, &QPushButton::clicked, this, &CGrabForm::ArrowsDraw_btn);
    connect(m_brushBtn, &QPushButton::clicked, this, &CGrabForm::BrushDraw_btn);
    connect(m_mosaicBtn, &QPushButton::clicked, this, &CGrabForm::MosaicDraw_btn);
    connect(m_textBtn, &QPushButton::clicked, this, &CGrabForm::TextDraw_btn);
    connect(m_saveBtn, &QPushButton::clicked, this, &CGrabForm::SaveDraw_btn);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CGrabForm::CancelDraw_btn);
    connect(m_okBtn, &QPushButton::clicked, this, &CGrabForm::OverDraw_btn);
    // The form filters its own events, so eventFilter() sees a key press before the form's normal
    // handling does.
    installEventFilter(this);
    loadSkin();
    resize(m_canvas->size());
}

CGrabForm::~CGrabForm() = default;

void CGrabForm::setScreenSource(ScreenSource source)
{
    screenSource() = std::move(source);
}

// The form lives on the stack for one modal run: the constructor captures the screens, exec()
// lasts until the form closes, and the result is read afterwards.
QImage CGrabForm::takeScreenshot()
{
    CGrabForm form;
    // Placed by hand as well: without a window manager full screen is not
    // granted, and one full-screen window covers one screen only.
    form.setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
    if (QGuiApplication::screens().size() == 1) {
        form.showFullScreen();
    } else {
        form.show();
    }
    form.raise();
    form.activateWindow();
    form.exec();
    // The form owns the pixmap and is destroyed on return, so the caller gets an image that does
    // not depend on it. No pixmap means the form closed without OverDraw_btn().
    return form.grabbedPixmap() ? form.grabbedPixmap()->toImage() : QImage();
}

// The virtual desktop can start at negative coordinates when a screen lies left of or above the
// primary one, so each screen is placed relative to the desktop's top left corner.
QPixmap CGrabForm::captureScreens()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return QPixmap();
    }
    const int e = CGrabLabel::deviceScale();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QPixmap picture(desktop.size() * e);
    // Black stays visible where no screen covers the desktop's bounding rectangle and where a
    // screen's grab came back null.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QScreen* screen : screens) {
        const QRect area = screen->geometry();
        QPixmap shot = screen->grabWindow(0);
        if (shot.isNull()) {
            continue;
        }
        shot.setDevicePixelRatio(1);
        // With the desktop starting at (-1920, 0) and a scale of 2, the screen at (0, 0) is drawn
        // at (3840, 0). The target rectangle also scales a shot whose own ratio differs from the
        // common scale.
        painter.drawPixmap(QRect((area.topLeft() - desktop.topLeft()) * e, area.size() * e), shot);
    }
    painter.end();
    return picture;
}

QString CGrabForm::imageDir() const
{
    return skinImageRoot() + QStringLiteral("/GrabPicture/");
}

void CGrabForm::loadSkin()
{
    QString border = QStringLiteral("#ffc0c1c2");
    // The grey set above is passed as the fallback and also stays when there is no skin manager.
    if (CSkinManager* skins = CSkinManager::instance()) {
        skins->setGroup(QStringLiteral("public"));
        border = skins->value(QStringLiteral("SubWindowBorderColor"), border);
    }
    CStyleManager::setBorderSize(1);
    CStyleManager::setBorderColor(QColor(border));
    CStyleManager::setRadius(2);
    {
        CStyleManager look(m_toolBar);
        look.setBackgroundColor(QColor(QStringLiteral("#fff5f6f7")));
        look.setBorderSize(1);
        look.setBorderColor(QColor(QStringLiteral("#ffa0a4a8")));
        look.setRadius(3);
    }
    const QString dir = imageDir();
    const std::pair<CPushButton*, const char*> buttons[] = {
        {m_rectBtn, "menu_rect"},   {m_ellipseBtn, "menu_ecllipse"}, {m_arrowBtn, "menu_arrow"},
        {m_brushBtn, "menu_brush"}, {m_mosaicBtn, "menu_mosaic"},    {m_textBtn, "menu_font"},
        {m_saveBtn, "menu_save"},   {m_cancelBtn, "menu_cancel"},    {m_okBtn, "menu_ok"}};
    for (const auto& [button, name] : buttons) {
        const QString base = dir + QLatin1String(name);
        CStyleManager look(button);
        look.setBorderSize(0);
        look.setBackgroundImage(base + QStringLiteral(".png"));
        look.setHoverBackgroundImage(base + QStringLiteral("_hot.png"));
        // Only the rectangle has its own pressed picture.
        look.setPressedBackgroundImage(button == m_rectBtn ? base + QStringLiteral("_press.png")
                                                           : base + QStringLiteral(".png"));
        const QPixmap normal(base + QStringLiteral(".png"));
        // A button takes the size of its normal picture; if that cannot be loaded, the button
        // keeps the size it had.
        if (!normal.isNull()) {
            button->setFixedSize(normal.size());
        }
    }
    m_skinLoaded = true;
}

void CGrabForm::showEvent(QShowEvent* event)
{
    // The form covers the whole desktop, panels and every screen included:
    // unlike other windows it keeps the place it was given, though that is
    // larger than one screen's work area.
    const QRect placed = geometry();
    // The base class may move or shrink the form here, which is why the geometry is read first and
    // put back afterwards.
    CFrame::showEvent(event);
    if (geometry() != placed) {
        setGeometry(placed);
    }
    if (!m_skinLoaded) {
        loadSkin();
    }
}

void CGrabForm::resizeEvent(QResizeEvent* event)
{
    CFrame::resizeEvent(event);
    // A form of 2000 x 1200 around a canvas of 1900 x 1100 puts the canvas at (50, 50). This
    // offset is the m_canvas->pos() added when the tool bar and text box are placed.
    m_canvas->move((width() - m_canvas->width()) / 2, (height() - m_canvas->height()) / 2);
}

bool CGrabForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes Escape, so a key press that reaches the form does not close it. A
    // right click without a selection or the cancel button does.
    if (watched == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        return true;
    }
    return CFrame::eventFilter(watched, event);
}

// From here on a left press inside the selection draws. The selection is made fixed first, as the
// same drag would otherwise also move or resize it.
void CGrabForm::chooseTool(int tool, CPushButton* button, const QString& chosenImage)
{
    m_tool = tool;
    m_canvas->setSelectionEditable(false);
    CStyleManager look(button);
    look.setBackgroundImage(imageDir() + chosenImage);
}

void CGrabForm::RectangleDraw_btn()
{
    chooseTool(ToolRectangle, m_rectBtn, QStringLiteral("menu_rect_press.png"));
}

void CGrabForm::RangleDraw_btn()
{
    chooseTool(ToolEllipse, m_ellipseBtn, QStringLiteral("menu_ecllipse_press.png"));
}

void CGrabForm::ArrowsDraw_btn()
{
    chooseTool(ToolArrow, m_arrowBtn, QStringLiteral("menu_arrow_press.png"));
}

void CGrabForm::BrushDraw_btn()
{
    chooseTool(ToolBrush, m_brushBtn, QStringLiteral("menu_brush_press.png"));
}

void CGrabForm::MosaicDraw_btn()
{
    chooseTool(ToolMosaic, m_mosaicBtn, QStringLiteral("menu_mosaic_press.png"));
}

void CGrabForm::TextDraw_btn()
{
    chooseTool(ToolText, m_textBtn, QStringLiteral("menu_font_press.png"));
}

void CGrabForm::positionToolbar()
{
    const int state = m_canvas->dragState();
    const QRect selection = m_canvas->selection();
    // Hidden while there is no selection or one is being dragged. The range test relies on the
    // order of the states in grab: NoSelection first, DragLeftRight last, with the other drag
    // states between them.
    if ((state >= grab::NoSelection && state <= grab::DragLeftRight) || selection.isEmpty()) {
        m_toolBar->hide();
        return;
    }
    // The position is worked out in canvas coordinates, the bar is a child of the form.
    const QPoint at = grab::toolbarPosition(selection, m_toolBar->size(), m_canvas->size());
    m_toolBar->move(m_canvas->pos() + at);
    m_toolBar->show();
    m_toolBar->raise();
}

// A right press steps back: with a selection it drops that and the drawings, without one it closes
// the form. A left press starts a stroke, but just with a tool chosen and well inside the
// selection; other left presses change nothing here except the tool bar.
void CGrabForm::on_label_mousepress(QMouseEvent* event)
{
    const QRect selection = m_canvas->selection();
    if (event->button() == Qt::RightButton) {
        if (!selection.isEmpty()) {
            // m_screen still holds the untouched capture, since strokes go to the canvas picture.
            // Setting it again with an empty rectangle starts over.
            m_canvas->setImage(m_screen, 0, 0, QRect());
            m_textEdit->clear();
            m_textBox->hide();
            m_textOpen = false;
            m_drawing = false;
            m_base = QPixmap();
        } else {
            close();
        }
    } else if (event->button() == Qt::LeftButton && m_tool != ToolNone
               && grab::insideForDrawing(selection, event->pos())) {
        m_drawing = true;
        m_pressPoint = m_lastPoint = event->pos();
        // Starting from what the canvas shows now keeps the earlier shapes beneath the new one.
        m_base = m_canvas->picture();
        if (m_tool == ToolText) {
            // The first press with the text tool opens the box, the next one outside it fixes the
            // text in the picture.
            if (!m_textOpen) {
                m_textEdit->clear();
                m_textEdit->setContextMenuPolicy(Qt::NoContextMenu);
                m_textEdit->verticalScrollBar()->setValue(0);
                m_textEdit->setTextColor(m_penColour);
                // The box runs from the pressed point to 5 short of the selection's right edge and
                // down to its bottom edge. With those edges at 500 and 400, a press at (300, 250)
                // gives 195 x 150. The lower bound of 1 prevents an empty or negative size.
                m_textBox->setGeometry(QRect(m_canvas->pos() + event->pos(),
                                             QSize(std::max(1, grab::rightOf(selection) - event->pos().x() - 5),
                                                   std::max(1, grab::bottomOf(selection) - event->pos().y()))));
                // The transparent background lets the picture show through while typing; the
                // dashed frame has the pen colour.
                m_textEdit->setStyleSheet(QStringLiteral(
                    "QTextEdit{background:#00000000;border-style:dashed;border-width:2px;border-color:%1;}")
                                              .arg(m_penColour.name()));
                m_textBox->show();
                m_textBox->raise();
                m_textEdit->setFont(m_textFont);
                m_textEdit->setCurrentFont(m_textFont);
                m_textEdit->setFocus();
                m_textOpen = true;
            } else {
                burnInText();
            }
        }
    }
    positionToolbar();
}

// Does nothing without an open box, so the finish and save slots can call it every time. An empty
// box is closed without changing the picture.
void CGrabForm::burnInText()
{
    if (!m_textOpen) {
        return;
    }
    // Moves the focus off the text edit, so its blinking cursor is not rendered into the picture.
    setFocus();
    QWidget* viewport = m_textEdit->viewport();
    // The text's place goes from the viewport through the form to the canvas, since the text box
    // and the canvas are siblings.
    const QPoint at = m_canvas->mapFrom(this, viewport->mapTo(this, QPoint(0, 0)));
    // Drawn on what the canvas shows now, so shapes drawn since the text
    // box opened stay.
    QPixmap picture = m_canvas->picture();
    if (!m_textEdit->toPlainText().isEmpty()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const int e = CGrabLabel::deviceScale();
        // The picture is in device pixels, the widget in logical ones; scaling the painter lets
        // the position and clip below stay in canvas units.
        painter.scale(e, e);
        painter.setClipRect(QRect(at, viewport->size()));
        // DrawChildren alone leaves out the window background, so the picture stays visible behind
        // the letters.
        viewport->render(&painter, at, QRegion(), QWidget::DrawChildren);
        painter.end();
        m_canvas->setPicture(picture);
    }
    // The press that closes the box has already stored a base without the text, so it is replaced
    // here.
    m_base = picture;
    m_textEdit->clear();
    m_textBox->hide();
    m_textOpen = false;
}

void CGrabForm::on_label_mousemove(QMouseEvent* event)
{
    if (m_drawing) {
        const QRect selection = m_canvas->selection();
        // Keeps the stroke inside the selection: with edges at 100 and 300, a pointer at 350
        // counts as 299. The inner max stops the upper bound falling below the lower one, which
        // std::clamp does not allow.
        const QPoint c(std::clamp(event->pos().x(), selection.x(), std::max(selection.x(), grab::rightOf(selection) - 1)),
                       std::clamp(event->pos().y(), selection.y(),
                                  std::max(selection.y(), grab::bottomOf(selection) - 1)));
        const int e = CGrabLabel::deviceScale();
        const QPoint start = m_pressPoint * e;
        const QPoint end = c * e;
        // Works for a drag in any direction: from (120, 80) to (100, 110) at scale 2 the box
        // starts at (200, 160) and measures 40 x 60.
        const QRect box(e * std::min(m_pressPoint.x(), c.x()), e * std::min(m_pressPoint.y(), c.y()),
                        e * std::abs(m_pressPoint.x() - c.x()), e * std::abs(m_pressPoint.y() - c.y()));
        // Each move starts again from the base, so a rectangle, ellipse or arrow replaces its
        // previous preview instead of piling up.
        QPixmap copy = m_base;
        QPainter painter(&copy);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(toolPen(m_penColour, 2));
        switch (m_tool) {
        case ToolRectangle:
            painter.drawRect(box);
            break;
        case ToolEllipse:
            painter.drawEllipse(box);
            break;
        case ToolArrow:
            painter.setBrush(m_penColour);
            painter.drawPolygon(grab::arrowPolygon(start, end), Qt::OddEvenFill);
            break;
        case ToolBrush:
        case ToolMosaic:
            if (m_tool == ToolMosaic) {
                painter.setPen(toolPen(QColor(0xc0, 0xc0, 0xc0), 10));
            }
            // Freehand strokes are chains of lines, each from the last pointer position to the
            // current one.
            painter.drawLine(m_lastPoint * e, end);
            m_lastPoint = c;
            break;
        default:
            break;
        }
        painter.end();
        // A freehand stroke has to keep its earlier segments, so the copy becomes the base of the
        // next move.
        if (m_tool == ToolBrush || m_tool == ToolMosaic) {
            m_base = copy;
        }
        // Dragging with the text tool draws nothing; text reaches the picture through
        // burnInText().
        if (m_tool != ToolText) {
            m_canvas->setPicture(copy);
        }
    }
    positionToolbar();
}

// The canvas already shows the last preview, so nothing is left to draw; the next press takes it
// as its base.
void CGrabForm::on_label_mouserelease(QMouseEvent*)
{
    m_drawing = false;
    positionToolbar();
}

void CGrabForm::on_label_mouseDoubleClick(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OverDraw_btn();
    }
}

void CGrabForm::OverDraw_btn()
{
    // Text still being typed is part of what the user sees: keep it.
    burnInText();
    // Stored before the signal, so a receiver can already read grabbedPixmap().
    m_result = std::make_unique<QPixmap>(m_canvas->grabSelection());
    emit GetGrabPixmap();
    close();
}

// An empty path or a failed write leaves the form open with the drawing intact, though text typed
// so far is then already part of the picture. After a successful save m_result stays null, so
// takeScreenshot() returns a null image.
void CGrabForm::SaveDraw_btn()
{
    burnInText();
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".bmp");
    const QString path = m_saveAsker(this, QStringLiteral("保存图像"), name, writableImagesFilter());
    if (path.isEmpty()) {
        return;
    }
    // QPixmap::save() picks the format from the suffix of the path, so an unknown or missing
    // suffix also ends here.
    if (!m_canvas->grabSelection().save(path)) {
        IUserDialogs& ask = m_dialogs ? *m_dialogs : userDialogs();
        ask.showMessage(QStringLiteral("提示"), QStringLiteral("图片保存失败"), this, true, false, true, QString(),
                        QString());
        return;
    }
    close();
}

void CGrabForm::CancelDraw_btn()
{
    close();
}

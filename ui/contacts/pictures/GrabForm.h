#pragma once

#include "ui/kit/Frame.h"
#include "ui/kit/HBoxLayout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <memory>

class CGrabLabel;
class CPushButton;
class IUserDialogs;
class QMouseEvent;
class QTextEdit;

// The screenshot form: freezes every screen into one picture when made,
// shows it darkened full screen and lets the user drag out the region to
// keep, draw on it (rectangle, ellipse, arrow, brush, mosaic, text), save it
// to a file, cancel, or finish. After the form has closed the caller reads
// the finished picture. The form never touches the clipboard and writes no
// file of its own; the capture stays in memory.
class CGrabForm : public CFrame
{
    Q_OBJECT

public:
    // 0 none, then the six drawing tools.
    enum GrabTool
    {
        ToolNone = 0,
        ToolRectangle = 1,
        ToolEllipse = 2,
        ToolArrow = 3,
        ToolBrush = 4,
        ToolMosaic = 5,
        ToolText = 6,
    };

    // Where the picture of the screens comes from; tests give their own.
    using ScreenSource = std::function<QPixmap()>;
    // Asks for a file name: parent, title, proposed name, filter.
    using SaveAsker = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    explicit CGrabForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CGrabForm() override;

    // Null restores the real screens.
    static void setScreenSource(ScreenSource source);
    // What the main window runs for a screenshot: a form without parent
    // over every screen, run modally; the finished picture, or a null one
    // when the person cancelled or saved it to a file instead.
    static QImage takeScreenshot();
    // Every screen composed at its place on the virtual desktop, in device
    // pixels (the application's ratio as a whole number).
    static QPixmap captureScreens();

    // The finished picture; null unless the user finished. Owned by the form.
    QPixmap* grabbedPixmap() const { return m_result.get(); }
    void loadSkin() override;

    void setSaveAsker(SaveAsker asker) { m_saveAsker = std::move(asker); }
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }

    CGrabLabel* canvas() const { return m_canvas; }
    CHBoxLayout* toolBar() const { return m_toolBar; }
    QWidget* textBox() const { return m_textBox; }
    QTextEdit* textEdit() const { return m_textEdit; }
    int tool() const { return m_tool; }
    const QPixmap& screenPicture() const { return m_screen; }

signals:
    void GetGrabPixmap();

public slots:
    void on_label_mousemove(QMouseEvent* event);
    void on_label_mousepress(QMouseEvent* event);
    void on_label_mouserelease(QMouseEvent* event);
    void on_label_mouseDoubleClick(QMouseEvent* event);
    void RectangleDraw_btn();
    void RangleDraw_btn();
    void ArrowsDraw_btn();
    void BrushDraw_btn();
    void MosaicDraw_btn();
    void TextDraw_btn();
    void SaveDraw_btn();
    void CancelDraw_btn();
    void OverDraw_btn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void chooseTool(int tool, CPushButton* button, const QString& chosenImage);
    void positionToolbar();
    // Puts what the open text box shows into the picture at its place.
    void burnInText();
    QString imageDir() const;

    CGrabLabel* m_canvas = nullptr;
    CHBoxLayout* m_textBox = nullptr;
    QTextEdit* m_textEdit = nullptr;
    CHBoxLayout* m_toolBar = nullptr;
    CPushButton* m_rectBtn = nullptr;
    CPushButton* m_ellipseBtn = nullptr;
    CPushButton* m_arrowBtn = nullptr;
    CPushButton* m_brushBtn = nullptr;
    CPushButton* m_mosaicBtn = nullptr;
    CPushButton* m_textBtn = nullptr;
    CPushButton* m_saveBtn = nullptr;
    CPushButton* m_cancelBtn = nullptr;
    CPushButton* m_okBtn = nullptr;

    QPixmap m_screen;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    std::unique_ptr<QPixmap> m_result;
    int m_tool = ToolNone;
    bool m_drawing = false;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    bool m_textOpen = false;
    QPixmap m_base;
    QColor m_penColour = QColor(0xff, 0x00, 0x00);
    QFont m_textFont;
    bool m_skinLoaded = false;
    SaveAsker m_saveAsker;
    IUserDialogs* m_dialogs = nullptr;
};

#pragma once

#include "ui/kit/Frame.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class CGifControl;
class CHBoxLayout;
class CPushButton;
class IUserDialogs;
class QLabel;

// A frameless window that shows one picture file: fitted into the space the
// screen allows, zoomed by the wheel about the middle of the part in view,
// dragged when larger than the window, turned in quarter turns, saved as a
// copy of the file. A ".gif" file plays as an animation. While a picture is
// being fetched the middle shows the progress or the failure. The previous
// and next buttons only signal; an owner (the chat's picture browser)
// derives from the window and supplies the pictures.
class CPhotoViewWin : public CFrame
{
    Q_OBJECT

public:
    explicit CPhotoViewWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CPhotoViewWin() override;

    // Shows a picture file; false when a still picture cannot be read (the
    // window then takes 600 x 500 and shows nothing).
    virtual bool showPicture(const QString& path);
    // 0 loaded, 1 loading, 2 failed; setting the current state changes nothing.
    void setLoadState(int state);
    // The status shows n followed by "%".
    void setProgress(int n);
    // 600 x 500, before an owner shows the window.
    void resetSize();
    void loadSkin() override;

    // The dialogs "save as" asks through; null for the installed ones.
    void setDialogs(IUserDialogs* dialogs) { m_dialogs = dialogs; }

    // What is on show, for owners and checks.
    QString picturePath() const { return m_picturePath; }
    const QPixmap& picture() const { return m_picture; }
    QSize pictureSize() const { return QSize(m_pictureWidth, m_pictureHeight); }
    QSize displayArea() const { return QSize(m_areaWidth, m_areaHeight); }
    QSize zoomSize() const { return m_zoomSize; }
    QRect viewRect() const { return m_viewRect; }
    int rotation() const { return m_rotation; }
    int loadState() const { return m_loadState; }
    bool isPanning() const { return m_panning; }
    QLabel* pictureLabel() const { return m_pictureLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    CGifControl* loadingAnimation() const { return m_loading; }
    CGifControl* animationPlayer() const { return m_player; }
    CHBoxLayout* buttonBar() const { return m_buttonBar; }

signals:
    void before_picture();
    void next_picture();

public slots:
    void form_close();
    void Btn11_click();
    void fullscreenBtn_click();
    void beforepictureBtn_click();
    void nextpictureBtn_click();
    void loaddownBtn_click();
    void tranBtn_click();

protected:
    // Reads the file again and fits it into the display area; false when it
    // cannot be read. With keepWindow the window keeps its size and the
    // area is what it holds (paging in a window on screen).
    bool fitPicture(bool keepWindow = false);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The screen the window is on (the primary one before it is shown).
    QRect availableDesktop() const;
    void showOnLabel(const QPixmap& pixmap, const QPoint& at);
    void centreOnDesktop();

    CPushButton* m_closeBtn = nullptr;
    CGifControl* m_loading = nullptr;
    QLabel* m_statusLabel = nullptr;
    CGifControl* m_player = nullptr;
    CHBoxLayout* m_buttonBar = nullptr;
    QLabel* m_pictureLabel = nullptr;
    CPushButton* m_fitBtn = nullptr;
    CPushButton* m_maxBtn = nullptr;
    CPushButton* m_prevBtn = nullptr;
    CPushButton* m_nextBtn = nullptr;
    CPushButton* m_saveBtn = nullptr;
    CPushButton* m_rotateBtn = nullptr;
    IUserDialogs* m_dialogs = nullptr;

    QString m_picturePath;
    QPixmap m_picture;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_areaWidth = 0;
    int m_areaHeight = 0;
    QSize m_zoomSize;
    QRect m_viewRect;
    bool m_panning = false;
    QPoint m_pressPoint;
    QRect m_pressView;
    int m_rotation = 0;
    int m_loadState = -1;
    bool m_fitting = false;
};

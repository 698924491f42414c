/*
 * Builds a media player window and keeps its controls in step with a media back end held in
 * m_backend. Clicks on the play area, the play button and the time slider become calls on the back
 * end, and its signals come back to slots that update labels, slider and pictures. What the middle
 * of the picture shows depends on one state, changed through setPlayerState, which decides between
 * the play picture, the download ring and the invalid text. The file last started is remembered,
 * so play can tell resuming from loading. Slider values and positions are in milliseconds.
 */
#include "extras/windows/AVPlayer.h"

#include "extras/windows/AVSlider.h"
#include "extras/windows/WindowParts.h"
#include "foundation/gui/FileDialogs.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/RoundProgressBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/Widget.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTime>
#include <QToolTip>
#include <QVBoxLayout>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initPlayerResources()
{
    // The static initialiser runs once per process, so a second player does not register the
    // resources again.
    static const bool done = [] {
        Q_INIT_RESOURCE(player);
        return true;
    }();
    (void)done;
}

namespace {

const char* const kInvalidText = "视频文件已过期或无效";

QString image(const char* relative)
{
    // Without a skin manager the path falls back to the built-in resources: "/AVPlayer/play_n.png"
    // becomes ":/Image/AVPlayer/play_n.png". The relative part must therefore begin with a slash.
    CSkinManager* skins = CSkinManager::instance();
    return (skins ? skins->imageDir() : QStringLiteral(":/Image")) + QLatin1String(relative);
}

// The paths are worked out at the time of the call, so a changed image directory shows on a button
// only when its pictures are set again.
void setButtonPictures(QPushButton* button, const char* normal, const char* hover)
{
    CStyleManager look(button);
    look.setBackgroundImage(image(normal));
    look.setHoverBackgroundImage(image(hover));
}

QString labelSheet(const char* colour)
{
    // Both values go into one arg call, which replaces them in a single pass; a percent sign
    // inside the font name could not be taken for a place marker.
    return QStringLiteral("color:%1; font-size:12px; font-family:\"%2\"; background:transparent;")
        .arg(QLatin1String(colour), QLatin1String(extras_windows::kFontFamily));
}

} // namespace

// Whole seconds are cut, not rounded, and negative times count as zero. 65999 ms gives "01:05";
// 3725000 ms is 3725 s, so h = 1, m = 62 % 60 = 2, s = 5 and the text is "1:02:05". Hours appear
// only when there are some.
QString CAVPlayer::timeText(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// Takes ownership of the given back end, or creates the default one when the pointer is null, so
// m_backend can be used from here on.
CAVPlayer::CAVPlayer(std::unique_ptr<IMediaBackend> backend, QWidget* parent)
    : CFrame(parent)
    , m_backend(backend ? std::move(backend) : createMediaBackend())
{
    // Has to come before the first picture is set, since image() may point into these resources.
    initPlayerResources();
    setWindowTitle(QStringLiteral("播放器"));
    resize(800, 800);
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, &CAVPlayer::onClickTimeout);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new CWidget(this);
    inner->setObjectName(QStringLiteral("playerInner"));
    outer->addWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // makeTitleRow hands the label back through this variable. The object name given below is how
    // loadSkin finds it again, as no member keeps it.
    QLabel* title = nullptr;
    column->addWidget(extras_windows::makeTitleRow(this, inner, 37, title));
    title->setObjectName(QStringLiteral("playerTitle"));
    connect(this, &QWidget::windowTitleChanged, title, &QLabel::setText);

    m_playArea = new QWidget(inner);
    m_playArea->setObjectName(QStringLiteral("m_playLy"));
    // The selector by object name keeps the black background from spreading to the child widgets.
    m_playArea->setStyleSheet(QStringLiteral("#m_playLy{background:#ff000000;}"));
    m_playArea->setAttribute(Qt::WA_StyledBackground);
    auto* playLayout = new QVBoxLayout(m_playArea);
    playLayout->setContentsMargins(0, 0, 0, 0);
    QWidget* video = m_backend->videoWidget();
    // Becoming a child of the play area places the video under the overlay and the control bar,
    // which are created later and so are stacked above it.
    video->setParent(m_playArea);
    playLayout->addWidget(video);
    m_playArea->installEventFilter(this);
    column->addWidget(m_playArea, 1);
    column->addSpacing(30);

    // The overlay: the big play picture (with the download ring) or the
    // status text, centred over the picture.
    m_overlay = new QWidget(m_playArea);
    // Alpha comes first in these colours: 00 here is fully transparent, while 99 in the control
    // bar's sheet is 153 of 255, or 60 percent.
    m_overlay->setStyleSheet(QStringLiteral("background:#00ffffff;"));
    auto* overlayRow = new QHBoxLayout(m_overlay);
    m_bigPlayBtn = new CPushButton(m_overlay);
    m_bigPlayBtn->setFixedSize(72, 72);
    m_bigPlayBtn->setAccessibleName(QStringLiteral("播放"));
    // Clicks fall through to the play area, which tells single from double.
    m_bigPlayBtn->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statusLabel = new QLabel(m_overlay);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setStyleSheet(labelSheet("#fffefefe"));
    m_statusLabel->hide();
    overlayRow->addStretch();
    overlayRow->addWidget(m_bigPlayBtn, 0, Qt::AlignCenter);
    overlayRow->addWidget(m_statusLabel, 0, Qt::AlignCenter);
    overlayRow->addStretch();

    // A child of the big button, so it can only be seen while that button is visible.
    // setPlayerState therefore removes just the button's picture during a download.
    m_downloadRing = new CRoundProgressBar(m_bigPlayBtn);
    m_downloadRing->setFixedSize(30, 30);
    // Centres the ring: (72 - 30) / 2 leaves 21 pixels on each side.
    m_downloadRing->move((72 - 30) / 2, (72 - 30) / 2);
    m_downloadRing->setBarStyle(1);
    m_downloadRing->setRange(0, 100);
    m_downloadRing->setDecimals(0);
    m_downloadRing->setFormat(QString());
    QPalette ringPalette = m_downloadRing->palette();
    ringPalette.setBrush(QPalette::Window, Qt::NoBrush);
    ringPalette.setBrush(QPalette::AlternateBase, Qt::NoBrush);
    ringPalette.setColor(QPalette::Highlight, QColor(QStringLiteral("#7ec6c5c5")));
    ringPalette.setColor(QPalette::Text, Qt::blue);
    ringPalette.setBrush(QPalette::Base, Qt::NoBrush);
    ringPalette.setColor(QPalette::Shadow, QColor(QStringLiteral("#7ec6c5c5")));
    ringPalette.setColor(QPalette::Link, Qt::white);
    m_downloadRing->setPalette(ringPalette);
    m_downloadRing->hide();

    // The control bar, laid over the bottom of the picture.
    m_controlBar = new QWidget(m_playArea);
    m_controlBar->setObjectName(QStringLiteral("m_toolBar"));
    m_controlBar->setStyleSheet(QStringLiteral("#m_toolBar{background:#99000000;}"));
    m_controlBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(m_controlBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addSpacing(22);
    m_muteBtn = new CPushButton(m_controlBar);
    m_muteBtn->setFixedSize(20, 20);
    m_muteBtn->setAccessibleName(QStringLiteral("静音"));
    setMutePictures(true);
    bar->addWidget(m_muteBtn);
    bar->addSpacing(8);
    m_playBtn = new CPushButton(m_controlBar);
    m_playBtn->setFixedSize(20, 20);
    m_playBtn->setToolTip(QStringLiteral("Play"));
    setPlayPictures(false);
    bar->addWidget(m_playBtn);
    m_elapsedLabel = new QLabel(timeText(0), m_controlBar);
    m_elapsedLabel->setFixedHeight(15);
    m_elapsedLabel->setStyleSheet(labelSheet("#ffffffff"));
    m_elapsedLabel->setContentsMargins(6, 0, 0, 0);
    bar->addWidget(m_elapsedLabel);
    bar->addSpacing(8);
    m_timeSlider = new CAVSlider(m_controlBar);
    m_timeSlider->setTracking(true);
    // Nothing can be sought until a file is loaded; onStartPlay and the seekableChanged signal
    // enable the slider.
    m_timeSlider->setEnabled(false);
    m_timeSlider->setRange(0, 0);
    bar->addWidget(m_timeSlider, 1);
    m_remainingLabel = new QLabel(QStringLiteral("-") + timeText(0), m_controlBar);
    m_remainingLabel->setFixedHeight(15);
    m_remainingLabel->setStyleSheet(labelSheet("#ffffffff"));
    m_remainingLabel->setContentsMargins(8, 0, 0, 0);
    bar->addWidget(m_remainingLabel);
    bar->addSpacing(22);

    // The volume slider has no place on screen; it holds the volume.
    m_volumeSlider = new CAVSlider(this);
    m_volumeSlider->setRange(0, 100);
    // Set before the signals are connected, so building the window does not touch the back end's
    // volume; onStartPlay applies it.
    m_volumeSlider->setValue(25);
    m_volumeSlider->hide();

    connect(m_backend.get(), &IMediaBackend::seekFinished, this, &CAVPlayer::onSeekFinished);
    connect(m_backend.get(), &IMediaBackend::mediaStatusChanged, this, &CAVPlayer::onMediaStatusChanged);
    connect(m_backend.get(), &IMediaBackend::error, this, &CAVPlayer::handleError);
    connect(m_backend.get(), &IMediaBackend::started, this, &CAVPlayer::onStartPlay);
    connect(m_backend.get(), &IMediaBackend::stopped, this, &CAVPlayer::onStopPlay);
    connect(m_backend.get(), &IMediaBackend::paused, this, &CAVPlayer::onPaused);
    connect(m_backend.get(), &IMediaBackend::positionChanged, this, &CAVPlayer::onPositionChange);
    connect(m_backend.get(), &IMediaBackend::durationChanged, this, &CAVPlayer::onDurationChange);
    connect(m_backend.get(), &IMediaBackend::bufferProgressChanged, this, &CAVPlayer::onBufferProgress);
    connect(m_backend.get(), &IMediaBackend::speedChanged, this, &CAVPlayer::onSpeedChange);
    connect(m_backend.get(), &IMediaBackend::imageCaptured, this, &CAVPlayer::onImageCaptured);
    connect(m_backend.get(), &IMediaBackend::seekableChanged, m_timeSlider, &QWidget::setEnabled);
    connect(m_playBtn, &QPushButton::clicked, this, &CAVPlayer::togglePlayPause);
    // Only dragging and pressing seek. valueChanged is left unconnected on purpose of order:
    // onPositionChange moves this slider all the time, and each move would otherwise start a seek.
    connect(m_timeSlider, &QSlider::sliderMoved, this, QOverload<int>::of(&CAVPlayer::seek));
    connect(m_timeSlider, &QSlider::sliderPressed, this, QOverload<>::of(&CAVPlayer::seek));
    connect(m_timeSlider, &CAVSlider::onLeave, this, &CAVPlayer::onTimeSliderLeave);
    connect(m_timeSlider, &CAVSlider::onHover, this, &CAVPlayer::onTimeSliderHover);
    connect(m_volumeSlider, &QSlider::sliderPressed, this, &CAVPlayer::setVolume);
    connect(m_volumeSlider, &QSlider::valueChanged, this, &CAVPlayer::setVolume);
    connect(m_muteBtn, &QPushButton::clicked, this, &CAVPlayer::toggleMute);

    // Shows the big play picture although nothing is loaded yet, and gives the overlay and the bar
    // their first geometry.
    setPlayerState(Paused);
    initShadow(inner);
}

CAVPlayer::~CAVPlayer()
{
    // Stopping here, in the destructor's body, means that a stopped signal still finds the child
    // widgets alive; they are deleted later by the base class.
    if (m_backend->isPlaying())
        m_backend->stop();
    // A tip shown by onTimeSliderHover is a window of its own and could otherwise stay on screen
    // after the player is gone.
    QToolTip::hideText();
    qDebug() << "~CAVPlayer";
}

QPushButton* CAVPlayer::playButton() const
{
    return m_playBtn;
}

QPushButton* CAVPlayer::muteButton() const
{
    return m_muteBtn;
}

QPushButton* CAVPlayer::bigPlayButton() const
{
    return m_bigPlayBtn;
}

void CAVPlayer::loadSkin()
{
    CStyleManager::setBorderSize(1);
    CStyleManager::setBackgroundColor(QColor(QStringLiteral("#ff1e1e1e")));
    if (CSkinManager* skins = CSkinManager::instance()) {
        skins->setGroup(QStringLiteral("public"));
        CStyleManager::setBorderColor(QColor(skins->value(QStringLiteral("SubWindowBorderColor"))));
        QFile sheet(skins->imageDir() + QStringLiteral("/qss/CAVSlider.qss"));
        // A sheet that cannot be opened is no error: the slider keeps the style it has.
        if (sheet.open(QIODevice::ReadOnly))
            m_timeSlider->setStyleSheet(QString::fromLocal8Bit(sheet.readAll()));
    }
    if (QLabel* title = findChild<QLabel*>(QStringLiteral("playerTitle")))
        title->setStyleSheet(labelSheet("#ffffffff"));
}

void CAVPlayer::setPlayPictures(bool playing)
{
    if (playing)
        setButtonPictures(m_playBtn, "/AVPlayer/pause_n.png", "/AVPlayer/pause_h.png");
    else
        setButtonPictures(m_playBtn, "/AVPlayer/play_n.png", "/AVPlayer/play_h.png");
}

void CAVPlayer::setMutePictures(bool open)
{
    if (open)
        setButtonPictures(m_muteBtn, "/AVPlayer/sound_open_n.png", "/AVPlayer/sound_open_h.png");
    else
        setButtonPictures(m_muteBtn, "/AVPlayer/sound_close_n.png", "/AVPlayer/sound_close_h.png");
}

// Every state but Playing shows the overlay. Paused and Stopped look alike, with the big play
// picture; Downloading swaps the picture for the ring; Invalid hides the button and shows the
// text. Callers set the play and pause pictures of the small button themselves.
void CAVPlayer::setPlayerState(PlayerState state)
{
    m_state = state;
    const bool invalid = state == Invalid;
    m_overlay->setVisible(state != Playing);
    // Disabling the play area also disables its children, so during a download the control bar
    // does not react either.
    m_playArea->setEnabled(state != Downloading);
    m_playArea->show();
    m_downloadRing->setVisible(state == Downloading);
    // Each download starts from an empty ring, not from the last value of the one before.
    if (state == Downloading)
        m_downloadRing->setValue(0);
    m_bigPlayBtn->setVisible(!invalid);
    // While downloading only the ring shows where the picture was.
    m_bigPlayBtn->setStyleSheet(state == Downloading
            ? QStringLiteral("QPushButton{border:none;background:transparent;}")
            : QStringLiteral("QPushButton{border:none;background:transparent;border-image:url(%1);}")
                  .arg(image("/AVPlayer/play_main.png")));
    m_statusLabel->setVisible(invalid);
    if (invalid)
        m_statusLabel->setText(QString::fromUtf8(kInvalidText));
    layoutOverlay();
}

// Moves the ring only; it appears once the state is Downloading. Values outside 0 to 100 are
// clamped, so 130 shows as 100.
void CAVPlayer::setDownloadProgress(int percent)
{
    if (m_downloadRing)
        m_downloadRing->setValue(qBound(0, percent, 100));
}

void CAVPlayer::stopAndClear()
{
    m_backend->stop();
    // With no remembered file, the next play() loads even the same file afresh instead of resuming
    // it.
    m_currentFile.clear();
}

void CAVPlayer::play(const QString& file)
{
    // For the file already current there is no reload: a paused one goes on where it was,
    // otherwise the back end is told to play again without a name. An empty name never takes this
    // path.
    if (file == m_currentFile && !file.isEmpty()) {
        if (m_backend->isPaused())
            m_backend->setPaused(false);
        else
            m_backend->play();
        return;
    }
    m_currentFile = file;
    // Ends the old file before the new one starts, so the resets in onStopPlay belong to the old
    // one.
    m_backend->stop();
    m_backend->play(file);
}

// While the back end is playing, which here includes being paused, this flips the pause. Otherwise
// it plays the remembered file, or asks for one; a cancelled dialog gives an empty name and
// changes nothing.
void CAVPlayer::togglePlayPause()
{
    if (m_backend->isPlaying()) {
        m_backend->setPaused(!m_backend->isPaused());
        return;
    }
    QString file = m_currentFile;
    if (file.isEmpty()) {
        file = askForFile();
        if (file.isEmpty())
            return;
    }
    play(file);
}

QString CAVPlayer::askForFile()
{
    return askFileToOpen(this, QStringLiteral("打开"), QStringLiteral("."));
}

void CAVPlayer::stopUnload()
{
    stopAndClear();
}

void CAVPlayer::onStartPlay()
{
    // The back end's own name for the file replaces the one passed to play(), and later calls are
    // compared with it.
    m_currentFile = m_backend->file();
    setPlayPictures(true);
    m_timeSlider->setMinimum(0);
    // An unknown, negative duration becomes 0. The slider holds an int, enough for about 24 days
    // of milliseconds.
    m_timeSlider->setMaximum(static_cast<int>(qMax<qint64>(0, m_backend->duration())));
    m_timeSlider->setValue(0);
    m_timeSlider->setEnabled(m_backend->isSeekable());
    setEndTimeText(m_backend->duration());
    setVolume();
    m_playArea->setEnabled(true);
    setPlayerState(Playing);
    // Clearing both allows one new automatic capture for this start.
    m_firstPicture = QImage();
    m_captureAsked = false;
}

void CAVPlayer::onPaused(bool paused)
{
    // The small button shows what a click would do: the play picture while paused, the pause
    // picture while running.
    setPlayPictures(!paused);
    setPlayerState(paused ? Paused : Playing);
    m_playArea->setEnabled(true);
}

// Runs for the stopped signal and also from onMediaStatusChanged, so it may run twice for one
// ending. That does no harm, as it only sets fixed values.
void CAVPlayer::onStopPlay()
{
    setPlayPictures(false);
    m_timeSlider->setValue(0);
    m_timeSlider->setEnabled(false);
    m_timeSlider->setRange(0, 0);
    setCurtTimeText(0);
    m_remainingLabel->setText(QStringLiteral("-") + timeText(0));
    unsetCursor();
    m_timeSlider->show();
    // An invalid file keeps its message.
    if (m_state != Invalid)
        setPlayerState(Stopped);
}

void CAVPlayer::onPositionChange(qint64 ms)
{
    const qint64 duration = m_backend->duration();
    // While the user holds the handle, the slider is left alone; otherwise playback would pull it
    // away from the mouse.
    if (m_backend->isSeekable() && !m_timeSlider->isSliderDown())
        m_timeSlider->setValue(static_cast<int>(ms));
    setCurtTimeText(ms);
    m_remainingLabel->setText(QStringLiteral("-") + timeText(duration - ms));
    // "AutoGetStartImage": the first frame shown once the seconds field is
    // no longer zero becomes the first picture.
    if (property("AutoGetStartImage").toBool() && ms / 1000 % 60 != 0 && m_firstPicture.isNull() && !m_captureAsked) {
        // Marked before asking, so position reports that arrive ahead of the picture do not ask
        // again. At 900 ms the seconds field is 0 and nothing happens; at 1000 ms it is 1 and the
        // frame is requested.
        m_captureAsked = true;
        m_backend->captureFrame();
    }
    // Compared in whole seconds, because the last report may fall short of the full length: with a
    // duration of 10400 ms, 10000 ms already counts as the end. Only the display changes; the back
    // end is not stopped here.
    if (duration > 0 && ms / 1000 >= duration / 1000 && m_state == Playing) {
        m_playArea->show();
        setPlayerState(Stopped);
    }
}

void CAVPlayer::onDurationChange(qint64 ms)
{
    m_timeSlider->setMaximum(static_cast<int>(qMax<qint64>(0, ms)));
    // The right-hand label shows time left, so the position already reached is taken off the new
    // duration.
    setEndTimeText(ms - m_backend->position());
}

void CAVPlayer::onMediaStatusChanged(int status)
{
    // Indexed by the status number, so the order must match the back end's values. A status
    // outside the table is not logged but still handled below.
    static const char* const names[] = {
        "No media", "Loading...", "Loaded", "Stalled", "Buffering...", "Buffered", "End of media", "Invalid media"};
    if (status >= 0 && status < static_cast<int>(sizeof(names) / sizeof(names[0])))
        qDebug() << "status changed" << names[status];
    if (status == IMediaBackend::EndOfMedia || status == IMediaBackend::UnknownStatus)
        onStopPlay();
    // Once Invalid is set, a later stopped signal does not replace the message, since onStopPlay
    // checks for it.
    if (status == IMediaBackend::InvalidMedia)
        setPlayerState(Invalid);
}

void CAVPlayer::onBufferProgress(qreal)
{
}

void CAVPlayer::onSpeedChange(qreal speed)
{
    // No speed label is shown; the text is kept for the log.
    qDebug() << "speed" << QStringLiteral("%1").arg(speed, 4, 'f', 2, QLatin1Char('0'));
}

void CAVPlayer::onImageCaptured(const QImage& image)
{
    // The first picture wins; later ones are ignored until onStartPlay clears it.
    if (m_firstPicture.isNull())
        m_firstPicture = image;
}

void CAVPlayer::handleError(const QString& text)
{
    qWarning() << "player error" << text;
    showPlayError();
}

void CAVPlayer::showPlayError()
{
    // The error comes from the media back end, not the user's click: told
    // without a modal loop, so the player goes on receiving its events.
    CMessageBox::showNotice(QStringLiteral("提示"), QStringLiteral("播放错误"), this);
}

void CAVPlayer::onSeekFinished(qint64 requested, qint64 reached)
{
    qDebug("seek finished at %lld/%lld", static_cast<long long>(requested), static_cast<long long>(reached));
}

void CAVPlayer::seek(int value)
{
    m_backend->seek(value);
}

void CAVPlayer::seek()
{
    // Seeking may change the back end's pause state, so it is noted first and put back if it
    // differs afterwards.
    const bool wasPaused = m_backend->isPaused();
    m_backend->seek(m_timeSlider->value());
    if (wasPaused != m_backend->isPaused())
        m_backend->setPaused(wasPaused);
}

void CAVPlayer::onTimeSliderHover(int x, int value)
{
    const QPoint at = m_timeSlider->mapToGlobal(QPoint(x, 0));
    // The slider value is added to midnight as milliseconds: 3725000 shows as "01:02:05".
    QToolTip::showText(at, QTime(0, 0).addMSecs(value).toString(QStringLiteral("HH:mm:ss")), m_timeSlider);
}

void CAVPlayer::onTimeSliderLeave()
{
    QToolTip::hideText();
}

void CAVPlayer::setVolume()
{
    m_volumeSlider->setToolTip(QString::number(m_volumeSlider->value()));
    // While muted the volume stays off; unmuting brings the remembered one.
    if (m_muted)
        return;
    // One slider step is 0.04, so 25 gives a volume of 1.0 and 100 gives 4.0. Changes below two
    // steps are skipped: from 25 to 26 differs by 0.04 and is not sent, 28 differs by 0.12 and is.
    // Zero is always sent, so silence is reached even from a small value.
    const qreal wanted = m_volumeSlider->value() * 0.04;
    if (qAbs(wanted - m_backend->volume()) >= 2 * 0.04 || m_volumeSlider->value() == 0)
        m_backend->setVolume(wanted);
}

// Keeps its memory in two dynamic properties. Unset, they read as false and 0.0, so the first
// click mutes. With a volume of 1.0 it stores 1.0 and turns the sound off; the second click finds
// a stored value that is not zero and restores it.
void CAVPlayer::toggleMute()
{
    const bool open = property("volumeIsOpen").toBool();
    if (open || property("volumeValue").toDouble() == 0.0) {
        // Read before the volume is set to 0, or the value to restore would be lost.
        setProperty("volumeValue", m_backend->volume());
        m_backend->setVolume(0);
        m_muted = true;
        setProperty("volumeIsOpen", false);
        setMutePictures(false);
    } else {
        m_muted = false;
        m_backend->setVolume(property("volumeValue").toDouble());
        setProperty("volumeIsOpen", true);
        setMutePictures(true);
    }
}

void CAVPlayer::tryShowControlBar()
{
    unsetCursor();
    if (m_timeSlider->isHidden())
        m_timeSlider->show();
}

void CAVPlayer::setCurtTimeText(qint64 ms)
{
    m_elapsedLabel->setText(timeText(ms));
}

void CAVPlayer::setEndTimeText(qint64 ms)
{
    m_remainingLabel->setText(QStringLiteral("-") + timeText(ms));
}

// No second click came in time, so the press counts as a single click.
void CAVPlayer::onClickTimeout()
{
    m_clickTimer.stop();
    togglePlayPause();
}

// Overlay and bar are in no layout, so they are placed by hand here whenever the play area is
// resized or the state changes. The overlay covers the whole area; raising the bar keeps its
// buttons within reach of the mouse.
void CAVPlayer::layoutOverlay()
{
    if (!m_playArea)
        return;
    m_overlay->setGeometry(0, 0, m_playArea->width(), m_playArea->height());
    m_controlBar->setGeometry(0, m_playArea->height() - kControlBarHeight, m_playArea->width(), kControlBarHeight);
    m_controlBar->raise();
}

bool CAVPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_playArea)
        return CFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        layoutOverlay();
        break;
    case QEvent::MouseButtonPress: {
        // Presses on the bar's empty parts pass up to the play area too, hence the test against
        // its geometry. Otherwise the press starts the wait for a second click; an interval of 400
        // ms gives 200 ms.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_playArea->isEnabled()
            && !m_controlBar->geometry().contains(mouse->pos()))
            m_clickTimer.start(qMax(1, QApplication::doubleClickInterval() / 2));
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_playArea->isEnabled()
            && !m_controlBar->geometry().contains(mouse->pos())) {
            // Cancels the wait begun by the first press, so a double click changes the window size
            // without also toggling playback.
            m_clickTimer.stop();
            showMaxRestore();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CFrame::eventFilter(watched, event);
}

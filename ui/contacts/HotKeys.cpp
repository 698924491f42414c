/*
 * Captures a key combination while the dialog has the focus. The event filter hands each key press
 * to capture, which shows a recognised combination in the label and stores its key and modifiers.
 * Cancelling leaves the captured values in place, so a caller has to check isConfirmed() before
 * using them.
 */
#include "ui/contacts/HotKeys.h"
#include "ui/kit/KitFonts.h"

#include "ui/contacts/CardParts.h"
#include "ui/contacts/ContactsSkin.h"
#include "ui/kit/PushButton.h"
#include "ui/kit/StyleManager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kHotKeysSection = QStringLiteral("CBaseSystemSettingsWin");
constexpr int kCtrl = Qt::ControlModifier;
constexpr int kShift = Qt::ShiftModifier;
constexpr int kAlt = Qt::AltModifier;

// Qt's letter key codes equal the capital letters' character codes, which lets capture turn the
// key straight into the letter to show.
bool isLetter(int key)
{
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

} // namespace

CBaseHotKeys::CBaseHotKeys(QWidget* parent)
    : CFrame(parent)
{
    setFixedSize(320, 165);
    setResizeDisabled(true);
    // Drawn without a title bar; the name is for the window list and the
    // screen reader.
    setWindowTitle(QStringLiteral("快捷键"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 10, 1, 10);
    column->setSpacing(30);
    m_hint = new QLabel(QStringLiteral("   请直接在键盘上输入新的快捷键"), this);
    column->addWidget(m_hint);
    m_shortcut = new QLabel(this);
    m_shortcut->setFixedHeight(30);
    m_shortcut->setAlignment(Qt::AlignCenter);
    column->addWidget(m_shortcut);
    QHBoxLayout* buttons = CardParts::makeButtonPair(this, m_okBtn, QStringLiteral("确定"), m_cancelBtn,
                                                     QStringLiteral("取消"), QSize(65, 30), 8);
    buttons->setSpacing(0);
    // The buttons never take the keyboard focus, so key presses go to the dialog and not to a
    // button that a click has focused.
    m_okBtn->setFocusPolicy(Qt::NoFocus);
    m_cancelBtn->setFocusPolicy(Qt::NoFocus);
    column->addLayout(buttons);

    connect(m_okBtn, &QPushButton::clicked, this, &CBaseHotKeys::onbtnOK);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CBaseHotKeys::onbtnCancel);
    setFocusPolicy(Qt::StrongFocus);
    // The dialog filters its own events, so a press is captured before the normal key handling
    // sees it.
    installEventFilter(this);
}

QString CBaseHotKeys::shortcutText() const
{
    return m_shortcut->text();
}

// Changes the label only; the captured key and modifiers stay as they were.
void CBaseHotKeys::setShortcutText(const QString& text)
{
    m_shortcut->setText(text);
}

void CBaseHotKeys::onbtnOK()
{
    // Set before closing, as this flag alone tells OK from any other way of closing. If nothing
    // was captured, the key and modifiers are still 0.
    m_confirmed = true;
    close();
}

void CBaseHotKeys::onbtnCancel()
{
    close();
}

void CBaseHotKeys::capture(int key, int mods)
{
    // The press's own modifiers, every bit of them: a combination with
    // another modifier (the Windows key, say) is never taken for one
    // without it.
    const QString letter = isLetter(key) ? QString(QChar(key)) : QString();
    QString text;
    // Every test that matches takes the press; the last one wins.
    if (key == Qt::Key_Control)
        text = QStringLiteral("Ctrl +");
    // Tests only the Ctrl bit, so the narrower tests must come later to replace its text.
    // Ctrl+Shift+A first gives "Ctrl + A" here, then "Ctrl + Shift + A" from the exact test for
    // Ctrl and Shift.
    if ((mods & kCtrl) && isLetter(key))
        text = QStringLiteral("Ctrl + %1").arg(letter);
    if (key == Qt::Key_Alt && (mods & kCtrl))
        text = QStringLiteral("Ctrl + Alt +");
    if (mods == (kCtrl | kAlt) && isLetter(key))
        text = QStringLiteral("Ctrl + Alt + %1").arg(letter);
    if (key == Qt::Key_Shift && (mods & kCtrl))
        text = QStringLiteral("Ctrl + Shift +");
    if (mods == (kCtrl | kShift) && isLetter(key))
        text = QStringLiteral("Ctrl + Shift + %1").arg(letter);
    // Matches whatever key is pressed with all three held, so the letter test has to follow it.
    if (mods == (kCtrl | kShift | kAlt))
        text = QStringLiteral("Ctrl + Shift + Alt +");
    if (mods == (kCtrl | kShift | kAlt) && isLetter(key))
        text = QStringLiteral("Ctrl + Shift + Alt + %1").arg(letter);
    // A press that matches nothing, such as a plain letter or Shift alone, leaves the last
    // combination shown and stored.
    if (text.isEmpty())
        return;
    m_shortcut->setText(text);
    // The key may itself be a modifier: Ctrl pressed alone shows "Ctrl +" and stores
    // Qt::Key_Control.
    m_key = key;
    m_modifiers = mods;
}

bool CBaseHotKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        capture(press->key(), int(press->modifiers()));
    }
    // The press still goes on to the base class after it is captured.
    return CFrame::eventFilter(watched, event);
}

void CBaseHotKeys::loadSkin()
{
    const QColor background = ContactsSkin::colour(kHotKeysSection, QStringLiteral("NorBkcolor"), QStringLiteral("#ffffffff"));
    const QColor font = ContactsSkin::colour(kHotKeysSection, QStringLiteral("FontColor"), QStringLiteral("#ff000000"));
    const QColor line = ContactsSkin::colour(kHotKeysSection, QStringLiteral("SplitLineColor"), QStringLiteral("#ffe0e0e0"));
    ContactsSkin::styleSubWindowFrame(this, background);
    m_hint->setStyleSheet(QStringLiteral("color:%1;")
                              .arg(ContactsSkin::colour(kHotKeysSection, QStringLiteral("GroupNameFontColor"),
                                                        QStringLiteral("#ff7c7c7c"))
                                       .name(QColor::HexArgb)));
    QFont big(kitFontFamily());
    big.setPixelSize(25);
    m_shortcut->setFont(big);
    // HexArgb keeps the alpha part of the skin colour, which the default name() format would drop.
    m_shortcut->setStyleSheet(QStringLiteral("color:%1;").arg(font.name(QColor::HexArgb)));
    for (CPushButton* button : {m_okBtn, m_cancelBtn}) {
        CStyleManager look(button);
        look.setFontFamily(kitFontFamily());
        look.setFontSize(12);
        look.setTextColor(font);
        look.setBackgroundColor(background);
        look.setHoverBackgroundColor(background);
        look.setBorderSize(1);
        look.setBorderColor(line);
        look.setRadius(2);
    }
}

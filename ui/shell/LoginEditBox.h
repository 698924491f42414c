#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>

class QLabel;
class CPictureButton;

// The input field of the login windows: an optional icon on the left (which
// can be clicked), an optional caption ("地址:"), the text, a clear button
// while there is text, and an underline that changes colour with focus.
class CLoginEditBox : public QWidget
{
    Q_OBJECT

public:
    explicit CLoginEditBox(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& text);
    void setPlaceholderText(const QString& text);
    void setEchoMode(QLineEdit::EchoMode mode) { m_edit->setEchoMode(mode); }

    void setIcon(const QString& normal, const QString& hover);
    void setIconVisible(bool visible);
    void setCaption(const QString& caption);
    void setCaptionVisible(bool visible);
    void setUnderline(const QColor& focused, const QColor& unfocused);
    void setTextColor(const QColor& color);
    // True when the keyboard focus is in the box.
    bool hasInputFocus() const;

signals:
    void textEdited(const QString& text);
    void iconClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateClearButton();
    void nameField();

    CPictureButton* m_icon = nullptr;
    QLabel* m_caption = nullptr;
    QLineEdit* m_edit = nullptr;
    CPictureButton* m_clear = nullptr;
    QColor m_focusLine = QColor(0x1e, 0xb1, 0xe9);
    QColor m_blurLine = QColor(0xea, 0xed, 0xf1);
};

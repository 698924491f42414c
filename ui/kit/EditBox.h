/*
 * Declares an input field whose text lives in an inner line edit, while the box owns the look and
 * forwards the signals. Callers set colours and images through the box, which keeps them to switch
 * between the resting, hover and focused look. The accessors hand out the inner widgets for direct
 * styling, but the parts the event filter repaints lose such changes at the next focus or hover
 * event.
 */
#pragma once

#include "ui/kit/Widget.h"

#include <QColor>
#include <QString>

class CLabel;
class CLineEdit;
class CPushButton;
class QHBoxLayout;

// The single-line input field of the windows: an optional icon at the left,
// a hidden caption, the edit, a clear button shown while the focused field
// holds text, and a one-pixel underline. Focus and hover recolour it.
class CEditBox : public CWidget
{
    Q_OBJECT

public:
    explicit CEditBox(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholderText(const QString& text);
    void setEchoMode(int mode);
    // Hides QWidget's method of the same name: a call through a QWidget pointer sets the box's own
    // margins, not those of the row.
    void setContentsMargins(int left, int top, int right, int bottom);
    void setLabelText(const QString& text);
    void setIcon(const QString& path);
    void setClearIcon(const QString& path);
    void setIconHover(const QString& path);
    void setIconVisible(bool visible);
    void setLineVisible(bool visible);
    void setLineColor(const QColor& color);
    void setLineFocusColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setFocusBackgroundColor(const QColor& color);
    // Only sets the flag. With it off, the text and focus handlers leave the button alone, so one
    // already showing stays until clear() hides it.
    void setClearBtnEnabled(bool enabled) { m_clearButtonEnabled = enabled; }
    void setFocusIconHide(bool hide);
    void clear();

    CLineEdit* lineEdit() const { return m_edit; }
    CPushButton* iconButton() const { return m_iconButton; }
    CPushButton* clearButton() const { return m_clearButton; }
    CPushButton* underline() const { return m_underline; }
    CLabel* captionLabel() const { return m_captionLabel; }
    QString lineColor() const { return m_lineColor; }
    QString lineFocusColor() const { return m_lineFocusColor; }

signals:
    void editingFinished(const QString& text);
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    void returnPressed();
    void iconClicked();

public slots:
    // The parameter matches QPushButton::clicked and is ignored.
    void onClear(bool checked = false);
    void onTextChanged(const QString& text);
    void onTextEdited(const QString& text);
    void onEditingFinished();
    void onIconClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // For subclasses that add widgets to the line; the constructor has already filled it up to a
    // 2-pixel gap after the clear button.
    QHBoxLayout* row() const { return m_row; }

private:
    QColor baseColor();
    QColor hoverColor();
    QColor focusColor();
    void paintBackground(const QColor& color);
    void setButtonImage(CPushButton* button, const QString& path);
    bool editHasFocus() const;

    QHBoxLayout* m_row = nullptr;
    CLineEdit* m_edit = nullptr;
    CPushButton* m_iconButton = nullptr;
    CPushButton* m_clearButton = nullptr;
    CPushButton* m_underline = nullptr;
    QString m_lineColor = QStringLiteral("#ffffffff");
    QString m_lineFocusColor = QStringLiteral("#ff1eb1e9");
    // The picture put back after hover or focus; while empty, the icon is left as it is.
    QString m_iconImage;
    QString m_iconHoverImage;
    QString m_clearImage;
    QString m_clearHoverImage;
    QString m_clearPressedImage;
    QString m_backgroundColor;
    // Empty until a valid colour is given; focus then uses the hover colour.
    QString m_focusBackgroundColor;
    bool m_clearButtonEnabled = true;
    CLabel* m_captionLabel = nullptr;
};

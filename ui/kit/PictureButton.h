#pragma once

#include <QString>
#include <QToolButton>

// A button drawn as one picture per state: the normal one, under the mouse
// and pressed (a state without a picture of its own shows the normal one).
// A state's picture is read when the button first shows that state, so a
// window's first frame reads only the normal pictures; what is read is kept
// in the pixmap cache for the next button that shows the same file. It
// draws what a style sheet's "border-image" (Fit::Stretch: over the whole
// button) or "image" (Fit::Contain: scaled down into the button keeping its
// proportions, centred) would, without a style sheet of its own.
class CPictureButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Fit
    {
        Stretch,
        Contain,
    };

    explicit CPictureButton(QWidget* parent = nullptr);

    void setPictures(const QString& normal, const QString& hover = QString(), const QString& pressed = QString(),
        Fit fit = Fit::Stretch);
    // The file of the picture the button shows in its state now.
    QString shownPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_normal;
    QString m_hover;
    QString m_pressed;
    Fit m_fit = Fit::Stretch;
};

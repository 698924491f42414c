#pragma once

#include <QWidget>

class QPainter;

// A square widget showing a value within a range as a ring, a pie or a thin
// arc that grows clockwise from the top, with an optional centred text. Its
// colours come from the widget's palette.
class CRoundProgressBar : public QWidget
{
    Q_OBJECT

public:
    enum RoundBarStyle
    {
        StyleDonut = 0,
        StylePie = 1,
        StyleLine = 2,
    };

    explicit CRoundProgressBar(QWidget* parent = nullptr);

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double value() const { return m_value; }
    int barStyle() const { return m_barStyle; }
    int decimals() const { return m_decimals; }
    QString format() const { return m_format; }
    int formatFlags() const { return m_formatFlags; }

    void setBarStyle(int style);
    void setDecimals(int count);
    void setFormat(const QString& format);

    QSize minimumSizeHint() const override { return QSize(32, 32); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

    // The fraction of the circle covered; 0 for a range of zero width.
    double sweepDegrees() const;
    // The font size factor of the centre text for the current decimals.
    double labelFontFactor() const;
    virtual void innerCircle(const QRectF& outer, double side, QRectF& inner, double& innerDiameter);
    virtual QString labelText(double value);

public slots:
    void setRange(double min, double max);
    void setMinimum(double min);
    void setMaximum(double max);
    void setValue(double value);
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void paintBackground(QPainter& painter, const QRectF& rect);
    virtual void paintTrack(QPainter& painter, const QRectF& outer, const QRectF& inner);
    virtual void paintProgress(QPainter& painter, const QRectF& outer, double value, double sweep,
                               const QRectF& inner, double innerDiameter);
    virtual void paintInnerDisc(QPainter& painter, const QRectF& inner);
    virtual void paintLabel(QPainter& painter, const QRectF& inner, double innerDiameter, double value);
    virtual void formatChanged();

private:
    void clampValue();
    double percent(double value) const;

    double m_min = 0;
    double m_max = 100;
    double m_value = 25;
    float m_innerRatio = 0.75f;
    double m_startAngle = 90;
    int m_barStyle = StyleDonut;
    double m_outlineWidth = 1.0;
    double m_progressWidth = 1.0;
    QString m_format = QStringLiteral("%p%");
    int m_decimals = 1;
    int m_formatFlags = 2;
};

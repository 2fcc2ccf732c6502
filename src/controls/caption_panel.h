#pragma once

#include <QColor>
#include <QWidget>

namespace kalvo {

/// A panel with an optional caption band along its top. The band is a left-to-right gradient
/// between two colours with the caption text on it; the body below has a plain background or a
/// top-to-bottom gradient, and the panel an optional one-pixel border. Contents margins keep
/// laid-out children below the band; children placed by hand should start at captionHeight().
class CaptionPanel : public QWidget {
    Q_OBJECT
  public:
    explicit CaptionPanel(QWidget* parent = nullptr);
    explicit CaptionPanel(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;
    /// An empty caption removes the band.
    void setCaption(const QString& caption);

    QColor headerColorFrom() const;
    QColor headerColorTo() const;
    /// Caption band gradient, from the left edge to the right edge.
    void setHeaderColors(const QColor& from, const QColor& to);

    QColor captionColor() const;
    void setCaptionColor(const QColor& colour);

    QColor backColor() const;
    /// Plain body background.
    void setBackColor(const QColor& colour);
    /// Body background as a gradient from the top edge (`from`) to the bottom edge (`to`).
    void setBackGradient(const QColor& from, const QColor& to);
    bool hasBackGradient() const;

    QColor borderColor() const;
    /// One-pixel border around the panel; an invalid colour draws none (the default).
    void setBorderColor(const QColor& colour);

    /// Height of the caption band in pixels, 0 without a caption.
    int captionHeight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateMargins();

    QString m_caption;
    QColor m_headerFrom;
    QColor m_headerTo;
    QColor m_captionColor;
    QColor m_backColor;
    QColor m_backTo;
    bool m_backGradient = false;
    QColor m_borderColor;
};

}  // namespace kalvo

#pragma once

#include <QColor>
#include <QFrame>

namespace kalvo {

/// A bevelled 3D frame with a caption and a background colour. As a group frame the caption
/// sits on the top edge and the children inside the bevel; as a label frame the caption is the
/// frame's content, drawn inside the bevel. Disabling the frame disables and greys every child.
class Frame3D : public QFrame {
    Q_OBJECT
  public:
    enum class CaptionPlacement {
        Top,     ///< group frame: caption on the top edge, children inside
        Inside,  ///< label frame: caption left-aligned and centred vertically inside the bevel
    };
    enum class Bevel { Raised, Sunken };

    explicit Frame3D(QWidget* parent = nullptr);
    explicit Frame3D(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& caption);

    QColor backColor() const;
    void setBackColor(const QColor& colour);

    /// Caption text colour while enabled (the disabled colour of the palette otherwise).
    QColor captionColor() const;
    void setCaptionColor(const QColor& colour);

    CaptionPlacement captionPlacement() const;
    void setCaptionPlacement(CaptionPlacement placement);

    Bevel bevel() const;
    void setBevel(Bevel bevel);

    /// The caption's text area, in the frame's coordinates.
    QRect captionRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateMargins();
    QRect bevelRect() const;

    QString m_caption;
    QColor m_backColor;
    QColor m_captionColor;
    CaptionPlacement m_placement = CaptionPlacement::Top;
    Bevel m_bevel = Bevel::Raised;
};

}  // namespace kalvo

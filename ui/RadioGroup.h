#pragma once
// A framed group of exclusive choices with a caption, its entries in columns filled column by
// column. Click() fires exactly when an entry becomes selected that was not selected before,
// whether by mouse, keyboard or SetItemIndex, and only after ItemIndex() returns the new index.
// Selecting the selected entry again, clicking the frame or SetItemIndex(-1) fires nothing.

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace kalvoro {

class TRadioGroup : public QGroupBox {
    Q_OBJECT

  public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    void SetItems(const QStringList& items);
    void SetColumns(int columns);

    int Count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Button(int index) const { return buttons_.at(index); }

    // -1 when no entry is selected.
    int ItemIndex() const { return itemIndex_; }
    // An index outside the entries is taken as -1, which unmarks every entry.
    void SetItemIndex(int index);

  signals:
    void Click();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ButtonToggled(int id, bool checked);
    void ArrangeButtons();

    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
    int columns_ = 1;
    int itemIndex_ = -1;
};

}  // namespace kalvoro

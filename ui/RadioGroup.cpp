/*
 * Keeps radio buttons in an exclusive button group, each under its list position as id, so ids and
 * indexes are the same. A user's choice and SetItemIndex both work by checking a button and meet
 * in ButtonToggled, which stores the index before it emits Click. The buttons are placed by hand,
 * again after each change of entries, columns, size or font.
 */
#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>

namespace kalvoro {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idToggled, this, &TRadioGroup::ButtonToggled);
}

void TRadioGroup::SetItems(const QStringList& items) {
    // Must come before the buttons go: it unchecks through the old list and leaves no index
    // pointing into it.
    SetItemIndex(-1);
    qDeleteAll(buttons_);
    buttons_.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        group_->addButton(button, i);
        buttons_.append(button);
    }
    ArrangeButtons();
}

void TRadioGroup::SetColumns(int columns) {
    columns_ = columns < 1 ? 1 : columns;
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= Count()) {
        if (itemIndex_ >= 0) {
            // An exclusive group never lets its last checked button go.
            const int previous = itemIndex_;
            itemIndex_ = -1;
            group_->setExclusive(false);
            buttons_.at(previous)->setChecked(false);
            group_->setExclusive(true);
        }
        return;
    }
    // Checking the button comes back through ButtonToggled, the one place that fires Click.
    buttons_.at(index)->setChecked(true);
}

void TRadioGroup::ButtonToggled(int id, bool checked) {
    // The group also reports the entry that loses its mark when another is chosen; only the newly
    // checked one counts.
    if (!checked || id == itemIndex_) {
        return;
    }
    itemIndex_ = id;
    emit Click();
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TRadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ArrangeButtons();
    }
}

// The entries share the space below the caption evenly; any spare pixels go above and below.
void TRadioGroup::ArrangeButtons() {
    if (buttons_.isEmpty()) {
        return;
    }
    const int captionHeight = QFontMetrics(font()).height();
    // Rounded up, so that every entry finds a place: 7 entries in 3 columns give (7 + 2) / 3 = 3
    // per column, filled 3, 3 and 1.
    const int perColumn = (Count() + columns_ - 1) / columns_;
    const int columnWidth = (width() - 10) / columns_;
    const int room = height() - captionHeight - 5;
    const int rowHeight = room / perColumn;
    const int top = captionHeight + 1 + (room % perColumn) / 2;
    for (int i = 0; i < Count(); ++i) {
        buttons_.at(i)->setGeometry((i / perColumn) * columnWidth + 8,
                                    (i % perColumn) * rowHeight + top, columnWidth, rowHeight);
    }
}

}  // namespace kalvoro

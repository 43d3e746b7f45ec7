/*
 * Supplies the feature table's editors for the Value column. createEditor picks a widget from the
 * cell's EditorKindRole. setEditorData fills that widget from the node item and connects its
 * signals to the item. setModelData commits text edits and, if auto re-read is on, reads every
 * feature again. Spin boxes, combo boxes and buttons write through their own signals as they
 * change, so only slider and text editors commit when the editor closes.
 */
#include "TableViewItemDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "DescBox.h"
#include "FeatureBrowser.h"
#include "GenAPINodeItem.h"
#include "LineEditWithSlider.h"

void TableViewItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows that the table view hides are not drawn at all.
    if (owner != nullptr && owner->tableView()->isRowHidden(index.row()))
        return;
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* TableViewItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (owner == nullptr)
        return nullptr;
    GenAPINodeItem* item = owner->itemOf(index);
    // The description box is updated before the checks below, so even a read-only cell or another
    // column shows the node's description.
    owner->descriptionBox()->setText(item);
    const int kind = index.data(EditorKindRole).toInt();
    // Only column 2 of a writable node gets an editor, and none opens while a write is running.
    if (item == nullptr || !item->isWritable() || writeInProgress || index.column() != 2)
        return nullptr;
    switch (kind) {
    case SpinBox: {
        auto* spin = new QSpinBox(parent);
        spin->setFrame(false);
        // setEditorData replaces this range with the node's own minimum, maximum and increment.
        spin->setRange(0, 100);
        return spin;
    }
    case ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setFrame(false);
        return combo;
    }
    case Button:
        return new QPushButton(QStringLiteral("Execute"), parent);
    case Slider:
        return new LineEditWithSlider(parent);
    case TextBox: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }
    default:
        return nullptr;
    }
}

void TableViewItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    GenAPINodeItem* item = owner != nullptr ? owner->itemOf(index) : nullptr;
    if (editor == nullptr || item == nullptr)
        return;
    switch (index.data(EditorKindRole).toInt()) {
    case SpinBox: {
        auto* spin = static_cast<QSpinBox*>(editor);
        // Disconnecting while the spin box is refilled keeps setting the range and value from
        // writing back to the node. Reconnecting afterwards leaves exactly one connection, even
        // when setEditorData runs again.
        disconnect(spin, QOverload<int>::of(&QSpinBox::valueChanged), item, &GenAPINodeItem::spinBox_ValueChanged);
        spin->setMinimum(static_cast<int>(item->getMinInt()));
        spin->setMaximum(static_cast<int>(item->getMaxInt()));
        spin->setSingleStep(static_cast<int>(item->getIncInt()));
        spin->setValue(index.data(Qt::EditRole).toInt());
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), item, &GenAPINodeItem::spinBox_ValueChanged);
        break;
    }
    case ComboBox: {
        auto* combo = static_cast<QComboBox*>(editor);
        disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), item,
                   &GenAPINodeItem::combo_CurrentIndexChanged);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setEditable(false);
        combo->clear();
        combo->insertItems(0, item->getItemsValue());
        // findText returns -1 when the model's text is not among the entries, and max(0, ...) then
        // selects the first entry.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly)));
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), item,
                &GenAPINodeItem::combo_CurrentIndexChanged);
        break;
    }
    case Button: {
        auto* button = static_cast<QPushButton*>(editor);
        // Disconnecting first keeps a single connection when setEditorData runs more than once on
        // the same button.
        disconnect(button, &QPushButton::clicked, item, &GenAPINodeItem::button_Clicked);
        connect(button, &QPushButton::clicked, item, &GenAPINodeItem::button_Clicked);
        break;
    }
    case Slider:
        static_cast<LineEditWithSlider*>(editor)->setValue(item);
        break;
    default:
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(index.data(Qt::EditRole).toString());
        break;
    }
    item->setEditor(editor);
}

void TableViewItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (editor == nullptr)
        return;
    switch (index.data(EditorKindRole).toInt()) {
    // These editors already wrote through their signal connections, so nothing is committed here.
    case ComboBox:
    case Button:
    case SpinBox:
        break;
    case Slider:
        static_cast<LineEditWithSlider*>(editor)->getValue();
        break;
    default:
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            model->setData(index, edit->text(), Qt::EditRole);
            // The editor is refilled from the model, so it shows what the model holds after the
            // write rather than what was typed.
            edit->setText(index.data(Qt::EditRole).toString());
        }
        break;
    }
    if (owner != nullptr && owner->autoReRead())
        owner->updateAllFeatures(false);
}

void TableViewItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
}

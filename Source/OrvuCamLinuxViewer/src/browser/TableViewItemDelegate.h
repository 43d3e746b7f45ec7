// The feature table's item delegate: opens the editor that a node's Value cell asks for, fills
// it from the node, and commits or re-reads when it closes.
#pragma once

#include <QStyledItemDelegate>

class FeatureView;
class GenAPINodeItem;

class TableViewItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TableViewItemDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    ~TableViewItemDelegate() override = default;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    FeatureView* owner = nullptr;
    // Set by the node items while a write runs: no editor opens meanwhile.
    bool writeInProgress = false;
    // Set by the node items after a successful write; the browser's re-read pass clears it.
    bool reReadPending = false;
};

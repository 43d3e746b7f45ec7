// The feature browser: every GenICam node of the open camera in one table (Name, Type, Value),
// with sort orders, visibility levels, in-place editors and a description box under the table.
#pragma once

#include <QColor>
#include <QList>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <QWidget>

#include "OrvuCamApi.h"
#include "browser/FeatureRoles.h"
#include "browser/OperationLog.h"
#include "browser/TableViewItemDelegate.h"

class QAction;
class QToolBar;
class DescBox;
class GenAPINodeItem;

class FeatureView : public QWidget {
    Q_OBJECT
public:
    explicit FeatureView(QWidget* parent = nullptr);
    ~FeatureView() override;

    // Builds the table for the camera: false when built, true when the root node is not found.
    bool SetCam(Orvu::CAM_HANDLE hCam);
    void closeEditOperation();
    void setCellColor(int row);
    void setCellColor(QStandardItemModel* model, int row);
    void sortAndFilter(bool azSort, Orvu::OC_NODE_VISIBILITY level);
    void ScrollToCurrent() {}

    bool autoReRead() const { return autoReReadOn; }
    void setAutoReRead(bool on) { autoReReadOn = on; }
    bool levelInvisibleAvailable() const { return invisibleAvailable; }
    void setLevelInvisibleAvailable(bool available);
    bool isNIfeatureVisible() const { return niFeatureVisible; }
    void setNIfeatureVisible(bool visible) { niFeatureVisible = visible; }
    bool clmNodeTypeVisible() const;
    void setclmNodeTypeVisible(bool visible);
    int minWdtShowingClmNodeType() const { return minWidthTypeColumn; }
    void setMinWdtShowingClmNodeType(int width);

    // What the items, the delegate and the description box reach through their owner.
    OperationLogMode operationLogMode() const { return opeLogMode; }
    void setOperationLogMode(OperationLogMode mode) { opeLogMode = mode; }
    TableViewItemDelegate* itemDelegate() { return &delegate; }
    QTableView* tableView() { return &table; }
    QSortFilterProxyModel* proxy() { return &proxyModel; }
    QStandardItemModel* model() const { return sourceModel; }
    DescBox* descriptionBox() const { return descBox; }
    int itemCount() const { return items.count(); }
    GenAPINodeItem* itemAt(int index) const;
    // The node item in the Value cell of the source row that a (proxy or source) index names.
    GenAPINodeItem* itemOf(const QModelIndex& index) const;
    bool sortedAtoZ() const { return sortAtoZ; }
    Orvu::OC_NODE_VISIBILITY level() const { return visibilityLevel; }
    void changeCollapsedState(const QModelIndex& index);

signals:
    void OpeLogAppended(QString& strLog);
    void checkSoftwareTriggerMode();

public slots:
    void selectSortCategory();
    void selectSortAtoZ();
    void selectBeginner();
    void selectExpert();
    void selectGuru();
    void selectInvisible();
    void tableRowClicked(QModelIndex index);
    void tableRowDoubleClicked(QModelIndex index);
    void columnHeaderDoubleClicked();
    void updateAllFeatures(bool force = true);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void setUpTable();
    void registerItemsToList(Orvu::CAM_NODE_HANDLE hNode);
    void showModel(QStandardItemModel* newModel);
    void SetRowCollapsedState();
    void updateClmNodeTypeVisible();
    void emitLog(QString text) { emit OpeLogAppended(text); }

    // The delegate and the proxy outlive the table that uses them.
    TableViewItemDelegate delegate;
    QSortFilterProxyModel proxyModel;
    QTableView table;
    DescBox* descBox = nullptr;
    QStandardItemModel* sourceModel = nullptr;
    OperationLogMode opeLogMode = OpeLogNone;
    QList<GenAPINodeItem*> items;
    QToolBar* toolBar = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actSortCategory = nullptr;
    QAction* actSortAtoZ = nullptr;
    QAction* actLevelBeginner = nullptr;
    QAction* actLevelExpert = nullptr;
    QAction* actLevelGuru = nullptr;
    QAction* actLevelInvisible = nullptr;
    Orvu::OC_NODE_VISIBILITY visibilityLevel = Orvu::OC_NODE_VISIBILITY_BEGINNER;
    bool sortAtoZ = false;
    bool autoReReadOn = true;
    bool invisibleAvailable = false;
    bool niFeatureVisible = false;
    Orvu::CAM_HANDLE camHandle = 0;
    int minWidthTypeColumn = 300;
    bool updating = false;
    bool updateAgain = false;

    QColor colorNIBack{128, 128, 128};
    QColor colorNIText{208, 208, 208};
    QColor colorNABack{192, 192, 192};
    QColor colorNAText{64, 64, 64};
    QColor colorROBack{255, 255, 255};
    QColor colorROText{128, 64, 0};
    QColor colorWOBack{255, 255, 255};
    QColor colorWOText{0, 160, 0};
    QColor colorRWBack{255, 255, 255};
    QColor colorRWText{0, 0, 0};
    QColor colorCategoryBack{212, 255, 255};
    QColor colorCategoryText{64, 64, 255};
};

/*
 * Shows a camera's GenICam features as a three-column table (name, type, value), with a toolbar
 * for order and visibility level. SetCam walks the node tree from "Root" depth first into a flat
 * item list and a fresh source model, whose row r matches list entry r. That row number is kept in
 * the cells and maps any view index back to its item. The proxy model filters rows by level letter
 * and sorts by row number or by name; category rows span the table and fold their features away.
 */
#include "FeatureBrowser.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QIcon>
#include <QRegExp>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <vector>

#include "browser/DescBox.h"
#include "browser/GenAPINodeItem.h"

using namespace Orvu;

namespace {

// Folded marks a category whose rows are hidden and Collapsed an expanded one, as
// changeCollapsedState picks them.
const char* const kIconFolded = ":/images/FeatureView/images/Folded.png";
const char* const kIconCollapsed = ":/images/FeatureView/images/Collapsed.png";
// This is the LevelRole value of a category row; the filter patterns include it only in category
// order.
const QString kCategoryLetter = QStringLiteral("C");

}  // namespace

QString PlainToolTip(const QString& text)
{
    // Qt shows tooltip text that looks like rich text as HTML, so such text is escaped and wrapped
    // in a pre-wrap paragraph to show its characters and line breaks literally; plain text passes
    // unchanged.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

FeatureView::FeatureView(QWidget* parent) : QWidget(parent)
{
    // The toolbar is built first because setUpTable reaches sortAndFilter through showModel, and
    // sortAndFilter sets the actions' checked states.
    buildToolBar();
    setUpTable();
    descBox = new DescBox(this);
    opeLogMode = OpeLogWrite;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(&table);
    layout->addWidget(descBox);
    // The starting view is category order at beginner level.
    sortAndFilter(false, OC_NODE_VISIBILITY_BEGINNER);
}

FeatureView::~FeatureView()
{
    // The view and the proxy let go of the source model before it is deleted, so neither keeps a
    // pointer to it.
    table.setModel(nullptr);
    proxyModel.setSourceModel(nullptr);
    delete sourceModel;
    sourceModel = nullptr;
    toolBar->clear();
    items.clear();
}

void FeatureView::buildToolBar()
{
    toolBar = new QToolBar(this);
    toolBar->addSeparator();
    auto add = [this](const char* name, const char* icon, const QString& text, const QString& tip, bool checkable) {
        QAction* a = toolBar->addAction(QIcon(QString::fromLatin1(icon)), text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        a->setCheckable(checkable);
        return a;
    };
    actRefresh = add("actRefresh", ":/images/FeatureView/images/RefreshArrow_Blue.png", tr("&refreshItems"),
                     tr("Refreshes all features."), false);
    actSortCategory = add("actSortCategory", ":/images/FeatureView/images/Categorized.png", tr("&sortCtg"),
                          tr("Sorts by Category."), true);
    actSortAtoZ = add("actSortAtoZ", ":/images/FeatureView/images/AZSorted.png", tr("&sortAz"),
                      tr("Sorts by Feature name."), true);
    toolBar->addSeparator();
    actLevelBeginner = add("actLevelBeginner", ":/images/FeatureView/images/Beginner.png", tr("&levelBeginner"),
                           tr("Shows beginner lebel features."), true);
    actLevelExpert = add("actLevelExpert", ":/images/FeatureView/images/Expert.png", tr("&levelExpert"),
                         tr("Shows expert lebel features."), true);
    actLevelGuru = add("actLevelGuru", ":/images/FeatureView/images/Guru.png", tr("&levelGuru"),
                       tr("Shows guru lebel features."), true);
    actLevelInvisible = add("actLevelInvisible", ":/images/FeatureView/images/Invisible.png", tr("&levelInvisible"),
                            tr("Shows invisible lebel features."), true);
    actLevelInvisible->setVisible(invisibleAvailable);
    // Refresh calls updateAllFeatures with its default argument, so it re-reads only when forced
    // or when a re-read is pending.
    connect(actRefresh, &QAction::triggered, this, [this] { updateAllFeatures(); });
    connect(actSortCategory, &QAction::triggered, this, &FeatureView::selectSortCategory);
    connect(actSortAtoZ, &QAction::triggered, this, &FeatureView::selectSortAtoZ);
    connect(actLevelBeginner, &QAction::triggered, this, &FeatureView::selectBeginner);
    connect(actLevelExpert, &QAction::triggered, this, &FeatureView::selectExpert);
    connect(actLevelGuru, &QAction::triggered, this, &FeatureView::selectGuru);
    connect(actLevelInvisible, &QAction::triggered, this, &FeatureView::selectInvisible);
}

static QStandardItemModel* NewModel()
{
    auto* model = new QStandardItemModel(0, 3);
    model->setHeaderData(0, Qt::Horizontal, QObject::tr("Name"), Qt::EditRole);
    model->setHeaderData(1, Qt::Horizontal, QObject::tr("Type"), Qt::EditRole);
    model->setHeaderData(2, Qt::Horizontal, QObject::tr("Value"), Qt::EditRole);
    return model;
}

void FeatureView::setUpTable()
{
    QStandardItemModel* model = NewModel();
    delegate.setParent(this);
    delegate.owner = this;
    table.setParent(this);
    table.setItemDelegate(&delegate);
    table.horizontalHeader()->setStretchLastSection(true);
    table.setWindowTitle(tr("FeatureView"));
    // Editing starts as soon as a cell becomes current, or when a selected cell is clicked.
    table.setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    table.verticalHeader()->hide();
    table.verticalHeader()->setMinimumSectionSize(22);
    table.verticalHeader()->setMaximumSectionSize(22);
    table.verticalHeader()->setDefaultSectionSize(22);
    table.horizontalHeader()->setToolTip(tr("Double-clicking column header will shows / hides Node-Type colmn."));
    updateClmNodeTypeVisible();
    connect(&table, &QTableView::clicked, this, &FeatureView::tableRowClicked);
    connect(&table, &QTableView::doubleClicked, this, &FeatureView::tableRowDoubleClicked);
    connect(table.horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &FeatureView::columnHeaderDoubleClicked);
    delegate.reReadPending = false;
    showModel(model);
}

GenAPINodeItem* FeatureView::itemAt(int index) const { return items.value(index, nullptr); }

GenAPINodeItem* FeatureView::itemOf(const QModelIndex& index) const
{
    if (sourceModel == nullptr || !index.isValid())
        return nullptr;
    // ItemIndexRole holds the source row and passes through the proxy, so an index from the view
    // maps straight to that row's value cell; no data there, or a cell that is not a
    // GenAPINodeItem, gives null.
    const QVariant row = index.data(ItemIndexRole);
    if (!row.isValid())
        return nullptr;
    return dynamic_cast<GenAPINodeItem*>(sourceModel->item(row.toInt(), 2));
}

// ---- building the table ----

bool FeatureView::SetCam(CAM_HANDLE hCam)
{
    camHandle = hCam;
    items.clear();
    if (opeLogMode >= OpeLogWrite)
        emitLog(OpeLogText::Preamble());
    CAM_NODE_HANDLE hRoot = 0;
    // Without a readable Root, the item list is left empty and true is returned; false means the
    // table was rebuilt.
    if (Nd_GetNode(hCam, "Root", &hRoot) != CAM_API_STS_SUCCESS || hRoot == 0)
        return true;
    uint32_t n = 0;
    // An unreadable feature count is treated as no features, and a top-level feature whose handle
    // cannot be read is skipped.
    if (Nd_GetNumOfFeatures(hCam, hRoot, &n) != CAM_API_STS_SUCCESS)
        n = 0;
    for (uint32_t i = 0; i < n; ++i) {
        CAM_NODE_HANDLE h = 0;
        if (Nd_GetFeatureByIndex(hCam, hRoot, i, &h) == CAM_API_STS_SUCCESS)
            registerItemsToList(h);
    }

    QStandardItemModel* model = NewModel();
    // Row r is items[r]; r goes into the name and type cells so category order can sort by it and
    // itemOf can find the item.
    for (int r = 0; r < items.count(); ++r) {
        GenAPINodeItem* item = items[r];
        auto* name = new QStandardItem();
        // Categories start folded. Other names get a three-space indent, and since every feature
        // carries the same prefix, their relative order under A-Z sorting is unchanged.
        if (item->isCategory()) {
            name->setData(item->getNodeName(), Qt::EditRole);
            name->setData(false, ExpandedRole);
            name->setData(QIcon(QString::fromLatin1(kIconFolded)), Qt::DecorationRole);
        } else {
            name->setData(QStringLiteral("   ") + item->getNodeName(), Qt::EditRole);
        }
        const QString tip = PlainToolTip(item->getToolTip());
        name->setData(r, ItemIndexRole);
        name->setData(item->getUserLevelAbbreviated(), LevelRole);
        name->setData(tip, Qt::ToolTipRole);
        auto* type = new QStandardItem();
        type->setData(r, ItemIndexRole);
        type->setData(item->getStrTypeNode(), Qt::EditRole);
        type->setData(tip, Qt::ToolTipRole);
        // The item itself is the value cell, which setCellColor and itemOf find in column 2.
        model->appendRow({name, type, item});
        setCellColor(model, r);
    }
    showModel(model);
    return false;
}

// Depth first, a category followed at once by its subtree. The walk keeps its own stack, and a
// category that is already on the path (a cycle in the description file) is left out.
void FeatureView::registerItemsToList(CAM_NODE_HANDLE hNode)
{
    // A category being walked: its handle, its child count and the index of the next child to
    // read.
    struct Frame {
        CAM_NODE_HANDLE node;
        uint32_t count;
        uint32_t next;
    };
    std::vector<Frame> path;
    auto add = [this](CAM_NODE_HANDLE h) {
        // The new item's number is its position in items, which becomes its model row in SetCam.
        auto* item = new GenAPINodeItem(camHandle, h, items.count(), this);
        items.append(item);
        return item;
    };
    auto open = [&](CAM_NODE_HANDLE h) {
        uint32_t n = 0;
        if (Nd_GetNumOfFeatures(camHandle, h, &n) != CAM_API_STS_SUCCESS)
            return false;
        // A category whose child count cannot be read is not pushed, and the caller then ends the
        // walk.
        path.push_back({h, n, 0});
        return true;
    };
    if (!add(hNode)->isCategory() || !open(hNode))
        return;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next >= frame.count) {
            path.pop_back();
            continue;
        }
        CAM_NODE_HANDLE child = 0;
        // The first failure ends this whole subtree; what was read stays.
        if (Nd_GetFeatureByIndex(camHandle, frame.node, frame.next++, &child) != CAM_API_STS_SUCCESS)
            return;
        bool onPath = false;
        for (const Frame& f : path)
            onPath = onPath || f.node == child;
        if (onPath)
            continue;
        // A category whose count cannot be read stays listed, but it ends the rest of the walk.
        if (add(child)->isCategory() && !open(child))
            return;
    }
}

void FeatureView::showModel(QStandardItemModel* newModel)
{
    QStandardItemModel* old = sourceModel;
    sourceModel = newModel;
    // The proxy switches before the old model is deleted; passing the current model again deletes
    // nothing.
    proxyModel.setSourceModel(newModel);
    if (old != newModel)
        delete old;
    sortAndFilter(false, visibilityLevel);
}

// ---- colours ----

void FeatureView::setCellColor(int row) { setCellColor(sourceModel, row); }

void FeatureView::setCellColor(QStandardItemModel* model, int row)
{
    if (model == nullptr || row < 0 || row >= model->rowCount())
        return;
    auto* item = dynamic_cast<GenAPINodeItem*>(model->item(row, 2));
    if (item == nullptr)
        return;
    QColor back = colorRWBack, text = colorRWText;
    switch (item->getAccessMode()) {
    case OC_NODE_ACCESS_MODE_NI:
        back = colorNIBack, text = colorNIText;
        break;
    case OC_NODE_ACCESS_MODE_NA:
        back = colorNABack, text = colorNAText;
        break;
    case OC_NODE_ACCESS_MODE_WO:
        back = colorWOBack, text = colorWOText;
        break;
    case OC_NODE_ACCESS_MODE_RO:
        // Read-only categories get their own colours; RW and any unlisted access mode keep the RW
        // pair.
        back = item->isCategory() ? colorCategoryBack : colorROBack;
        text = item->isCategory() ? colorCategoryText : colorROText;
        break;
    default:
        break;
    }
    for (int column = 0; column < 3; ++column) {
        QStandardItem* cell = model->item(row, column);
        if (cell == nullptr)
            continue;
        // The qualified call reaches QStandardItem::setData directly, bypassing any override in a
        // subclass such as the value cell's class.
        cell->QStandardItem::setData(back, Qt::BackgroundRole);
        cell->QStandardItem::setData(text, Qt::ForegroundRole);
    }
}

// ---- order, levels and folding ----

void FeatureView::sortAndFilter(bool azSort, OC_NODE_VISIBILITY level)
{
    sortAtoZ = azSort;
    visibilityLevel = level;
    // One sort action and one level action end up checked, like radio buttons.
    actSortCategory->setChecked(!azSort);
    actSortAtoZ->setChecked(azSort);
    actLevelBeginner->setChecked(level == OC_NODE_VISIBILITY_BEGINNER);
    actLevelExpert->setChecked(level == OC_NODE_VISIBILITY_EXPERT);
    actLevelGuru->setChecked(level == OC_NODE_VISIBILITY_GURU);
    actLevelInvisible->setChecked(level == OC_NODE_VISIBILITY_INVISIBLE);

    if (proxyModel.sourceModel() != sourceModel)
        proxyModel.setSourceModel(sourceModel);
    QString pattern;
    switch (level) {
    case OC_NODE_VISIBILITY_EXPERT:
        // Levels accumulate, each adding its letter to those below, and the letter may match
        // anywhere in the LevelRole string. Category order adds C so category rows pass, while A-Z
        // order leaves them out; for example, guru under A-Z gives [BEG].
        pattern = azSort ? QStringLiteral("[BE]") : QStringLiteral("[BEC]");
        break;
    case OC_NODE_VISIBILITY_GURU:
        pattern = azSort ? QStringLiteral("[BEG]") : QStringLiteral("[BEGC]");
        break;
    case OC_NODE_VISIBILITY_INVISIBLE:
        pattern = azSort ? QStringLiteral("[BEGI]") : QStringLiteral("[BEGIC]");
        break;
    default:
        pattern = azSort ? QStringLiteral("B") : QStringLiteral("[BC]");
        break;
    }
    proxyModel.setFilterKeyColumn(0);
    proxyModel.setFilterRole(LevelRole);
    // With niFeatureVisible set, the match ignores case, so lowercase level letters pass too.
    proxyModel.setFilterRegExp(QRegExp(pattern, niFeatureVisible ? Qt::CaseInsensitive : Qt::CaseSensitive));
    // Category order sorts by source row, which is the depth-first walk, so each category comes
    // before its features; A-Z sorts by the shown name.
    proxyModel.setSortRole(azSort ? static_cast<int>(Qt::DisplayRole) : static_cast<int>(ItemIndexRole));
    proxyModel.sort(0, Qt::AscendingOrder);
    if (table.model() != &proxyModel)
        table.setModel(&proxyModel);
    table.clearSpans();
    // Spans are tied to proxy rows, so they are cleared and set again after every sort; category
    // rows span all three columns.
    if (!azSort)
        for (int r = 0; r < proxyModel.rowCount(); ++r)
            if (proxyModel.index(r, 0).data(LevelRole).toString() == kCategoryLetter)
                table.setSpan(r, 0, 1, 3);
    SetRowCollapsedState();
    table.resizeColumnsToContents();
    updateClmNodeTypeVisible();
}

void FeatureView::SetRowCollapsedState()
{
    const int rows = proxyModel.rowCount();
    // A-Z order has no categories to fold, so every row is shown.
    if (sortAtoZ) {
        for (int r = 0; r < rows; ++r)
            table.setRowHidden(r, false);
        return;
    }
    // A category row stays hidden until a non-category row follows it, so one directly followed by
    // another category is not shown. Each feature row follows the flag of the nearest category
    // above it, and rows before any category stay hidden. For example, with C1 expanded, f1, C2,
    // C3 folded, f2: C1 and f1 show, C2 stays hidden, C3 shows, and f2 is hidden.
    int category = -1;
    bool expanded = false;
    bool waiting = false;
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = proxyModel.index(r, 0);
        if (index.data(LevelRole).toString() == kCategoryLetter) {
            table.setRowHidden(r, true);
            category = r;
            expanded = index.data(ExpandedRole).toBool();
            waiting = true;
            continue;
        }
        if (waiting) {
            table.setRowHidden(category, false);
            waiting = false;
        }
        table.setRowHidden(r, !expanded);
    }
}

void FeatureView::changeCollapsedState(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The column-0 cell of the clicked row holds the level letter and the fold flag.
    const QModelIndex name = index.sibling(index.row(), 0);
    if (name.data(LevelRole).toString() != kCategoryLetter)
        return;
    const bool expanded = !name.data(ExpandedRole).toBool();
    // The index belongs to the view's model, the proxy, which passes setData on to the source;
    // model() only hands out a const pointer.
    QAbstractItemModel* model = const_cast<QAbstractItemModel*>(name.model());
    model->setData(name, expanded, ExpandedRole);
    model->setData(name, QIcon(QString::fromLatin1(expanded ? kIconCollapsed : kIconFolded)), Qt::DecorationRole);
    SetRowCollapsedState();
}

void FeatureView::selectSortCategory() { sortAndFilter(false, visibilityLevel); }
void FeatureView::selectSortAtoZ() { sortAndFilter(true, visibilityLevel); }
void FeatureView::selectBeginner() { sortAndFilter(sortAtoZ, OC_NODE_VISIBILITY_BEGINNER); }
void FeatureView::selectExpert() { sortAndFilter(sortAtoZ, OC_NODE_VISIBILITY_EXPERT); }
void FeatureView::selectGuru() { sortAndFilter(sortAtoZ, OC_NODE_VISIBILITY_GURU); }
void FeatureView::selectInvisible() { sortAndFilter(sortAtoZ, OC_NODE_VISIBILITY_INVISIBLE); }

void FeatureView::tableRowClicked(QModelIndex index)
{
    descBox->setText(itemOf(index));
    // Any click updates the description, but only a click within 21 pixels of the table's left
    // edge toggles folding.
    if (table.mapFromGlobal(QCursor::pos()).x() < 21)
        changeCollapsedState(index);
}

void FeatureView::tableRowDoubleClicked(QModelIndex index) { changeCollapsedState(index); }

// This is a manual toggle; updateClmNodeTypeVisible overrides it on the next resize or re-sort.
void FeatureView::columnHeaderDoubleClicked() { table.setColumnHidden(1, !table.isColumnHidden(1)); }

// ---- Type column ----

bool FeatureView::clmNodeTypeVisible() const { return !table.isColumnHidden(1); }

void FeatureView::setclmNodeTypeVisible(bool visible) { table.setColumnHidden(1, !visible); }

void FeatureView::setMinWdtShowingClmNodeType(int width)
{
    minWidthTypeColumn = width;
    updateClmNodeTypeVisible();
}

// The Type column hides itself while the widget is narrower than minWidthTypeColumn.
void FeatureView::updateClmNodeTypeVisible() { table.setColumnHidden(1, width() < minWidthTypeColumn); }

void FeatureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateClmNodeTypeVisible();
}

void FeatureView::setLevelInvisibleAvailable(bool available)
{
    invisibleAvailable = available;
    actLevelInvisible->setVisible(available);
}

// ---- re-reading ----

void FeatureView::closeEditOperation()
{
    const QModelIndex current = table.currentIndex();
    // reset closes open editors and clears the view's state, so the current cell is put back
    // afterwards.
    table.reset();
    table.setCurrentIndex(current);
}

void FeatureView::updateAllFeatures(bool force)
{
    // A call that arrives during a pass does not run nested; instead, it makes the running loop do
    // one more full pass.
    if (updating) {
        updateAgain = true;
        return;
    }
    // Without force, nothing happens unless the delegate has marked a re-read as pending.
    if (!delegate.reReadPending && !force)
        return;
    updating = true;
    do {
        updateAgain = false;
        for (int i = 0; i < items.count(); ++i) {
            items[i]->updateVals(false);
            setCellColor(i);
        }
    } while (updateAgain);
    delegate.reReadPending = false;
    updating = false;
    table.viewport()->update();
    // The description box is refreshed with the re-read values of the current row.
    const QModelIndex current = table.currentIndex();
    if (current.isValid() && current.row() >= 0)
        descBox->setText(itemOf(current));
}

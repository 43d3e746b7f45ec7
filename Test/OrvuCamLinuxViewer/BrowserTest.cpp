// The feature browser against the simulated camera: a small fixture description served by the
// camera (walk, levels, orders, value texts, writes and refusals, editors, description box,
// operation log), the slider arithmetic as a table, and every corpus description file.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <unistd.h>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "FeatureBrowser.h"
#include "OrvuCamApi.h"
#include "TestSdk.h"
#include "browser/DescBox.h"
#include "browser/GenAPINodeItem.h"
#include "browser/LineEditWithSlider.h"
#include "browser/SliderScale.h"
#include "ViewerTestMain.h"

using namespace Orvu;

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name.
class BrowserTest : public QObject {
    Q_OBJECT
private slots:
    void walkAndLevels();
    void sortAtoZ();
    void folding();
    void valueTexts();
    void writesAndRefusals_data();
    void writesAndRefusals();
    void numberWrites();
    void editors();
    void sliderEditor();
    void sliderArithmetic_data();
    void sliderArithmetic();
    void validValues();
    void descriptionBox();
    void operationLog();
    void reReadPass();
    void corpus_data();
    void corpus();
};

namespace {

// Registers live in the camera's plain memory below 0x200000.
const char* const kFixture = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="BrowserFixture" VendorName="Orvu" ToolTip="fixture" StandardNameSpace="None"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
  SubMinorVersion="0" ProductGuid="11111111-2222-3333-4444-555555555555"
  VersionGuid="11111111-2222-3333-4444-777777777777" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>Main</pFeature><pFeature>Outer</pFeature><pFeature>Loop</pFeature></Category>
  <Category Name="Main">
    <pFeature>Width</pFeature><pFeature>Hex</pFeature><pFeature>Address</pFeature><pFeature>Mac</pFeature>
    <pFeature>Big</pFeature><pFeature>Huge</pFeature><pFeature>Ratio</pFeature><pFeature>ExposureTime</pFeature>
    <pFeature>Delay</pFeature><pFeature>Unbounded</pFeature><pFeature>Precise</pFeature><pFeature>Flag</pFeature>
    <pFeature>Mode</pFeature><pFeature>Label</pFeature><pFeature>Fixed</pFeature><pFeature>FixedRatio</pFeature>
    <pFeature>FixedLog</pFeature><pFeature>TriggerMode</pFeature>
    <pFeature>Reset</pFeature><pFeature>Locked</pFeature><pFeature>Markup</pFeature><pFeature>Absent</pFeature>
  </Category>
  <Category Name="Outer"><Visibility>Expert</Visibility><pFeature>Inner</pFeature><pFeature>Tail</pFeature></Category>
  <Category Name="Inner"><Visibility>Expert</Visibility><pFeature>ExpertInt</pFeature></Category>
  <Category Name="Loop"><pFeature>LoopChild</pFeature></Category>
  <Category Name="LoopChild"><pFeature>Loop</pFeature><pFeature>LoopLeaf</pFeature></Category>
  <Integer Name="Width"><Value>64</Value><Min>0</Min><Max>100</Max><Inc>1</Inc><Representation>HexNumber</Representation></Integer>
  <Integer Name="Hex"><Value>255</Value><Representation>HexNumber</Representation></Integer>
  <Integer Name="Address"><Value>3232235521</Value><Representation>IPV4Address</Representation></Integer>
  <Integer Name="Mac"><Value>112394521950</Value><Representation>MACAddress</Representation></Integer>
  <Integer Name="Big"><Value>5</Value><Min>0</Min><Max>2147483647</Max><Representation>Linear</Representation></Integer>
  <Integer Name="Huge"><Value>0</Value><Min>-9223372036854775808</Min><Max>9223372036854775807</Max><Representation>Linear</Representation></Integer>
  <Float Name="Ratio"><Value>0.5</Value><Min>0</Min><Max>1</Max><Representation>Linear</Representation></Float>
  <Float Name="ExposureTime"><Value>100</Value><Min>10</Min><Max>1000000</Max><Representation>PureNumber</Representation></Float>
  <Float Name="Delay"><Value>1</Value><Min>0</Min><Max>1000</Max><Unit>ms</Unit><Representation>PureNumber</Representation>
    <DisplayNotation>Fixed</DisplayNotation><DisplayPrecision>2</DisplayPrecision></Float>
  <Float Name="Unbounded"><Value>1</Value><Min>-1.7976931348623157e308</Min><Max>1.7976931348623157e308</Max>
    <Representation>Linear</Representation></Float>
  <Float Name="Precise"><Value>0.1</Value><Representation>PureNumber</Representation><DisplayPrecision>400</DisplayPrecision></Float>
  <Boolean Name="Flag"><Value>0</Value></Boolean>
  <Enumeration Name="Mode">
    <EnumEntry Name="First"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Hidden"><pIsAvailable>Never</pIsAvailable><Value>7</Value></EnumEntry>
    <EnumEntry Name="Second"><Value>2</Value></EnumEntry>
    <Value>1</Value>
  </Enumeration>
  <Integer Name="Never"><Value>0</Value></Integer>
  <StringReg Name="Label"><Address>0x100000</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
  <Integer Name="Fixed"><Value>5</Value><Min>5</Min><Max>5</Max></Integer>
  <Float Name="FixedRatio"><Value>3.7</Value><Min>3.7</Min><Max>3.7</Max><Representation>Linear</Representation></Float>
  <Float Name="FixedLog"><Value>10</Value><Min>10</Min><Max>10</Max><Representation>Logarithmic</Representation></Float>
  <Enumeration Name="TriggerMode">
    <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
    <EnumEntry Name="On"><Value>1</Value></EnumEntry>
    <Value>0</Value>
  </Enumeration>
  <Command Name="Reset"><pValue>ResetReg</pValue><CommandValue>1</CommandValue></Command>
  <IntReg Name="ResetReg"><Address>0x100020</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Integer Name="Locked"><ImposedAccessMode>RO</ImposedAccessMode><Value>7</Value></Integer>
  <Integer Name="Markup"><ToolTip>&lt;b&gt;tip&lt;/b&gt;</ToolTip><Description>&lt;img src="/etc/hostname"&gt;&lt;b&gt;bold&lt;/b&gt;</Description><Value>1</Value></Integer>
  <Integer Name="Absent"><pIsImplemented>Never</pIsImplemented><Value>3</Value></Integer>
  <Integer Name="ExpertInt"><Visibility>Expert</Visibility><Value>11</Value></Integer>
  <Integer Name="Tail"><Visibility>Expert</Visibility><Value>12</Value></Integer>
  <Integer Name="LoopLeaf"><Value>13</Value></Integer>
  <Port Name="Device"/>
</RegisterDescription>
)";

// One process: its own SDK folder and HOME, the simulator serving `descriptionPath` (by default
// the fixture, written into that folder, which goes with the session), one open camera and a
// browser on it.
class Session {
public:
    // Each step runs only when the one before returned 0. The fixture file is written when no path
    // is given, camsim.cfg points the simulator at it with plain memory, and ORVU_CAMSIM_CONFIG
    // names that config. Then the API is initialised, cameras are counted and camera 0 is opened.
    // The first failing status ends the run through qFatal, with the camera count and the last
    // GenICam description.
    explicit Session(std::string descriptionPath = {}) : sdk(VIEWER_TRANSPORT)
    {
        sdk.Link(VIEWER_CAMLIB, "libOrvuU3vCamApi_64.so");
        if (descriptionPath.empty()) {
            descriptionPath = sdk.Dir() + "/browser-fixture.xml";
            std::ofstream(descriptionPath) << kFixture;
        }
        const std::string cfg = sdk.Dir() + "/camsim.cfg";
        std::ofstream(cfg) << "[camera]\nplain_memory = yes\ndescription_file = " << descriptionPath << "\n";
        setenv("ORVU_CAMSIM_CONFIG", cfg.c_str(), 1);
        const CAM_API_STATUS init = Sys_Initialize(0xFFFF);
        uint32_t count = 0;
        const CAM_API_STATUS found = init == 0 ? Sys_GetNumOfCameras(&count) : init;
        const CAM_API_STATUS open = found == 0 ? Cam_Open(0, &cam, 0, true, nullptr, 0) : found;
        if (open != 0) {
            CAM_GENICAM_ERROR_INFO info{};
            Misc_GetLastGenICamError(&info);
            qFatal("no simulated camera (%u found): status 0x%x %s", count, open, info.pszDescription ? info.pszDescription : "");
        }
        view = std::make_unique<FeatureView>();
        // Every operation-log text the view emits is collected in log for operationLog to check.
        QObject::connect(view.get(), &FeatureView::OpeLogAppended, [this](QString& text) { log << text; });
        view->resize(600, 500);
        view->show();
        // SetCam returns 0 when the browser was built, which makes built true.
        built = !view->SetCam(cam);
    }
    // The view is destroyed while the camera is still open. Only then is the camera closed and the
    // API terminated.
    ~Session()
    {
        view.reset();
        Cam_Close(cam);
        Sys_Terminate();
    }
    // Searches the view's items by node name. An unknown name ends the run through qFatal, so
    // callers never get null.
    GenAPINodeItem* item(const QString& name) const
    {
        for (int i = 0; i < view->itemCount(); ++i)
            if (view->itemAt(i)->getNodeName() == name)
                return view->itemAt(i);
        qFatal("no item %s", qPrintable(name));
    }
    // The Value cell of a node in the table as it is shown now.
    QModelIndex valueCell(const QString& name) const
    {
        // Scans column 2 of the proxy rows for the item. An invalid index means the current level
        // or filter keeps the node out of the proxy.
        QSortFilterProxyModel* proxy = view->proxy();
        for (int r = 0; r < proxy->rowCount(); ++r)
            if (view->itemOf(proxy->index(r, 2)) == item(name))
                return proxy->index(r, 2);
        return {};
    }
    // Lists the names of proxy rows not hidden in the table, in shown order, with surrounding
    // spaces trimmed.
    QStringList shownNames() const
    {
        QStringList names;
        QSortFilterProxyModel* proxy = view->proxy();
        for (int r = 0; r < proxy->rowCount(); ++r)
            if (!view->tableView()->isRowHidden(r))
                names << proxy->index(r, 0).data().toString().trimmed();
        return names;
    }
    // The statuses of both calls are ignored. v starts at -1 and is returned as the node functions
    // left it.
    int64_t readInt(const char* name) const
    {
        CAM_NODE_HANDLE h = 0;
        int64_t v = -1;
        Nd_GetNode(cam, name, &h);
        Nd_GetIntValue(cam, h, &v);
        return v;
    }

    // Declared first, so the SDK folder exists before the constructor body writes into it, and it
    // is destroyed after the other members.
    TestSdk sdk;
    CAM_HANDLE cam = 0;
    std::unique_ptr<FeatureView> view;
    QStringList log;
    bool built = false;
};

}  // namespace


void BrowserTest::walkAndLevels()
{
    Session s;
    QVERIFY(s.built);
    // Depth first, a category followed by its subtree; the cycle Loop -> LoopChild -> Loop ends.
    QStringList walk;
    // itemAt follows the walk order.
    for (int i = 0; i < s.view->itemCount(); ++i)
        walk << s.view->itemAt(i)->getNodeName();
    // Main and its 22 features fill indices 0 to 22, so the tail starts at index 23 with Outer.
    // Loop is not walked again under LoopChild, so the walk ends with LoopLeaf after 30 items.
    QCOMPARE(walk.mid(0, 2), QStringList({"Main", "Width"}));
    QCOMPARE(walk.mid(23), QStringList({"Outer", "Inner", "ExpertInt", "Tail", "Loop", "LoopChild", "LoopLeaf"}));
    // The source model has one row per walked item.
    QCOMPARE(s.view->model()->rowCount(), walk.size());
    QCOMPARE(s.view->model()->headerData(2, Qt::Horizontal).toString(), QString("Value"));

    // Beginner, category order: Outer holds only Expert features and is not listed.
    QCOMPARE(s.view->level(), OC_NODE_VISIBILITY_BEGINNER);
    // A category followed directly by another category stays hidden (Loop, Outer).
    QCOMPARE(s.shownNames(), QStringList({"Main", "LoopChild"}));
    QCOMPARE(s.item("Absent")->getUserLevelAbbreviated(), QString("b"));
    QCOMPARE(s.item("Main")->getUserLevelAbbreviated(), QString("C"));
    // Absent is not implemented, so it has no row in the proxy at Beginner.
    QVERIFY(!s.valueCell("Absent").isValid());
    s.view->selectExpert();
    // At Expert, Inner is listed because it now holds a shown feature. Outer stays hidden because
    // Inner follows it directly.
    QCOMPARE(s.shownNames(), QStringList({"Main", "Inner", "LoopChild"}));
    // A not-implemented feature passes only after the switch and the next selection.
    s.view->setNIfeatureVisible(true);
    // setNIfeatureVisible does not filter again on its own; selectBeginner applies it.
    QVERIFY(!s.valueCell("Absent").isValid());
    s.view->selectBeginner();
    QVERIFY(s.valueCell("Absent").isValid());
    // Colours follow the access mode.
    const int absent = s.item("Absent")->getBaseIndex();
    QCOMPARE(s.view->model()->item(absent, 0)->background().color(), QColor(128, 128, 128));
    const int main = s.item("Main")->getBaseIndex();
    QCOMPARE(s.view->model()->item(main, 1)->foreground().color(), QColor(64, 64, 255));
    QCOMPARE(s.view->model()->item(s.item("Locked")->getBaseIndex(), 2)->foreground().color(), QColor(128, 64, 0));

    // The Invisible level action is hidden by default.
    auto* invisible = s.view->findChild<QAction*>("actLevelInvisible");
    // The Invisible level action stays hidden until setLevelInvisibleAvailable(true).
    QVERIFY(!invisible->isVisible());
    s.view->setLevelInvisibleAvailable(true);
    QVERIFY(invisible->isVisible());
}

void BrowserTest::sortAtoZ()
{
    Session s;
    // Guru lists the Expert features too, so Tail can be checked among the sorted names.
    s.view->selectGuru();
    s.view->selectSortAtoZ();
    const QStringList shown = s.shownNames();
    // A-Z lists features only, without categories. Comparing with a std::sort copy checks
    // QString's case-sensitive order.
    QVERIFY(!shown.contains("Main") && !shown.contains("Outer"));
    QVERIFY(shown.contains("Tail") && shown.contains("Width"));
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(shown, sorted);
    // The two sort actions are checked exclusively of each other.
    QVERIFY(s.view->findChild<QAction*>("actSortAtoZ")->isChecked());
    QVERIFY(!s.view->findChild<QAction*>("actSortCategory")->isChecked());
    // Category order comes back in walk order.
    s.view->selectSortCategory();
    QCOMPARE(s.shownNames().first(), QString("Main"));
}

void BrowserTest::folding()
{
    Session s;
    s.view->selectExpert();
    // Categories start folded, so Main's features such as Width are not among the shown rows.
    QVERIFY(!s.shownNames().contains("Width"));
    const QModelIndex outer = s.valueCell("ExpertInt").sibling(0, 0);
    // Expand Outer: its nested category's features and the later feature Tail fold with Inner.
    QSortFilterProxyModel* proxy = s.view->proxy();
    int outerRow = -1, innerRow = -1;
    for (int r = 0; r < proxy->rowCount(); ++r) {
        const QString name = proxy->index(r, 0).data().toString();
        if (name == "Outer")
            outerRow = r;
        if (name == "Inner")
            innerRow = r;
    }
    (void)outer;
    // Unfolding Outer leaves Inner folded, so ExpertInt stays hidden. Unfolding Inner shows both
    // ExpertInt and Tail, and folding Inner again hides Tail too.
    s.view->tableRowDoubleClicked(proxy->index(outerRow, 0));
    QVERIFY(!s.shownNames().contains("ExpertInt"));
    s.view->tableRowDoubleClicked(proxy->index(innerRow, 0));
    QVERIFY(s.shownNames().contains("ExpertInt"));
    QVERIFY(s.shownNames().contains("Tail"));
    s.view->tableRowDoubleClicked(proxy->index(innerRow, 0));
    QVERIFY(!s.shownNames().contains("Tail"));
    // Type column: hidden below the minimum width, a header double-click shows it until a resize.
    s.view->resize(250, 400);
    QVERIFY(!s.view->clmNodeTypeVisible());
    s.view->columnHeaderDoubleClicked();
    QVERIFY(s.view->clmNodeTypeVisible());
    s.view->resize(260, 400);
    QVERIFY(!s.view->clmNodeTypeVisible());
}

void BrowserTest::valueTexts()
{
    Session s;
    struct {
        const char* name;
        const char* text;
        EditorWidgetType kind;
    } const cases[] = {
        {"Width", "64", Slider},  // shown in decimal although declared hexadecimal
        {"Hex", "0x000000ff", TextBox},
        {"Address", "192.168.0.1", TextBox},
        {"Mac", "00-1a-2b-3c-4d-5e", TextBox},
        {"Big", "5", Slider},
        {"ExposureTime", "100", Slider},  // automatic notation
        {"Delay", "1.00 ms", TextBox},
        {"Flag", "false", ComboBox},
        {"Mode", "First", ComboBox},
        {"Label", "", TextBox},
        {"Reset", "== Command node ==", Button},
        {"Absent", "== Not Implemented ==", TextBox},
        {"Main", "", EditorNone},
    };
    for (const auto& c : cases) {
        GenAPINodeItem* item = s.item(c.name);
        QCOMPARE(item->data(Qt::EditRole).toString(), QString(c.text));
        QVERIFY2(item->getTypeEditor() == c.kind, c.name);
        QCOMPARE(item->data(EditorKindRole).toInt(), int(c.kind));
    }
    // The reported representation is not always the declared one: ExposureTime, declared
    // PureNumber, reports logarithmic, and Width, declared HexNumber, reports linear.
    QCOMPARE(s.item("ExposureTime")->getRepresentation(), OC_NODE_REPRESENTATION_LOGARITHMIC);
    QCOMPARE(s.item("Width")->getRepresentation(), OC_NODE_REPRESENTATION_LINEAR);
    // Mode's list leaves out Hidden, whose pIsAvailable is the node Never with value 0.
    QCOMPARE(s.item("Mode")->getItemsValue(), QStringList({"First", "Second"}));
    QCOMPARE(s.item("Flag")->getItemsValue(), QStringList({"false", "true"}));
    QCOMPARE(s.item("Width")->getStrTypeNode(), QString("Integer"));
    QCOMPARE(s.item("Main")->getStrTypeNode(), QString("Category"));
    // A display precision beyond what a double holds is clamped.
    QCOMPARE(s.item("Precise")->getDisplayPrecision(), 17);
    QCOMPARE(s.item("Precise")->data(Qt::EditRole).toString(), QString::number(0.1, 'f', 17));
}

void BrowserTest::writesAndRefusals_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("status");
    QTest::addColumn<QString>("shown");
    // A status of 0xFFFFFFFF in a row means any nonzero status. shown is the Value cell after the
    // attempt, so refused rows keep the fixture's starting text.
    const uint inv = CAM_API_STS_INVALID_PARAMETER;
    QTest::newRow("hex") << "Hex" << "0x1F" << 0u << "0x0000001f";
    // Only a lower-case 0x prefix is read as hexadecimal. Leading spaces and a trailing unit are
    // accepted for decimal, and 101 lies above Width's maximum of 100.
    QTest::newRow("hex capital X is not hex") << "Hex" << "0X1F" << inv << "0x000000ff";
    QTest::newRow("decimal with unit") << "Width" << "  40 px" << 0u << "40";
    QTest::newRow("empty integer") << "Width" << "" << inv << "64";
    QTest::newRow("not a number") << "Width" << "abc" << inv << "64";
    QTest::newRow("above maximum") << "Width" << "101" << 0xFFFFFFFFu << "64";
    QTest::newRow("ipv4") << "Address" << "10.0.0.2" << 0u << "10.0.0.2";
    QTest::newRow("ipv4 three parts") << "Address" << "10.0.2" << inv << "192.168.0.1";
    QTest::newRow("mac") << "Mac" << "00-1a-2b-3c-4d-5f" << 0u << "00-1a-2b-3c-4d-5f";
    QTest::newRow("float with unit") << "Delay" << "12.5 ms" << 0u << "12.50 ms";
    QTest::newRow("float comma") << "Delay" << "12,5" << inv << "1.00 ms";
    QTest::newRow("float nan") << "Delay" << "nan" << inv << "1.00 ms";
    QTest::newRow("bool TRUE") << "Flag" << "TRUE" << 0u << "true";
    // "no" is read as true, and case does not matter for true or false; only the empty text is
    // refused.
    QTest::newRow("bool no means true") << "Flag" << "no" << 0u << "true";
    QTest::newRow("bool FALSE") << "Flag" << "FaLsE" << 0u << "false";
    QTest::newRow("bool empty") << "Flag" << "" << inv << "false";
    QTest::newRow("enum") << "Mode" << "Second" << 0u << "Second";
    QTest::newRow("string") << "Label" << " hello " << 0u << "hello";
    QTest::newRow("command other text") << "Reset" << "run" << inv << "== Command node ==";
    // The text path refuses a read-only node and a category with CAM_API_STS_NOT_WRITABLE.
    QTest::newRow("read-only") << "Locked" << "8" << uint(CAM_API_STS_NOT_WRITABLE) << "7";
    QTest::newRow("category") << "Main" << "1" << uint(CAM_API_STS_NOT_WRITABLE) << "";
}

void BrowserTest::writesAndRefusals()
{
    QFETCH(QString, node);
    QFETCH(QString, text);
    QFETCH(uint, status);
    QFETCH(QString, shown);
    Session s;
    GenAPINodeItem* item = s.item(node);
    // setNodeValue parses the text for the node's type and writes it. The same status is kept as
    // getLastStatus.
    const CAM_API_STATUS got = item->setNodeValue(text);
    if (status == 0xFFFFFFFFu)
        QVERIFY(got != 0);
    else
        QCOMPARE(got, CAM_API_STATUS(status));
    QCOMPARE(item->getLastStatus(), got);
    QCOMPARE(item->data(Qt::EditRole).toString(), shown);
    // Only a successful write leaves a re-read pending on the delegate. No write remains in
    // progress after either outcome.
    QCOMPARE(s.view->itemDelegate()->reReadPending, got == 0);
    QVERIFY(!s.view->itemDelegate()->writeInProgress);
    if (got == 0)
        QCOMPARE(item->getNodeValue(true, true), shown);
    if (node == "Hex" && got == 0)
        QCOMPARE(s.readInt("Hex"), int64_t(31));
}

void BrowserTest::numberWrites()
{
    Session s;
    // The spy counts checkSoftwareTriggerMode. A refused and an accepted write to TriggerMode each
    // emit it once.
    QSignalSpy trigger(s.view.get(), &FeatureView::checkSoftwareTriggerMode);
    // A refused write to TriggerMode still raises the check.
    QVERIFY(s.item("TriggerMode")->setNodeValue(QString("Nonsense")) != 0);
    QCOMPARE(trigger.count(), 1);
    QCOMPARE(s.item("TriggerMode")->setNodeValue(QString("On")), 0u);
    QCOMPARE(trigger.count(), 2);
    // Typed writes: an int64 sets Width, an int64 selects Mode's entry by its value (2 is Second),
    // and a double sets Ratio.
    QCOMPARE(s.item("Width")->setNodeValue(int64_t(33)), 0u);
    QCOMPARE(s.item("Width")->data(Qt::EditRole).toString(), QString("33"));
    QCOMPARE(s.item("Mode")->setNodeValue(int64_t(2)), 0u);
    QCOMPARE(s.item("Mode")->getNodeValue(false, false), QString("Second"));
    QCOMPARE(s.item("Ratio")->setNodeValue(0.25), 0u);
    QCOMPARE(s.item("Ratio")->getValFloat(false), 0.25);
    // NaN is refused. An int64 is refused for the read-only Locked and for the Float Delay with
    // CAM_API_STS_INVALID_PARAMETER, unlike the text path's NOT_WRITABLE, and Locked keeps 7.
    QCOMPARE(s.item("Ratio")->setNodeValue(std::nan("")), CAM_API_STATUS(CAM_API_STS_INVALID_PARAMETER));
    QCOMPARE(s.item("Locked")->setNodeValue(int64_t(1)), CAM_API_STATUS(CAM_API_STS_INVALID_PARAMETER));
    QCOMPARE(s.item("Delay")->setNodeValue(int64_t(1)), CAM_API_STATUS(CAM_API_STS_INVALID_PARAMETER));
    QCOMPARE(s.readInt("Locked"), int64_t(7));
}

void BrowserTest::editors()
{
    Session s;
    s.view->selectGuru();
    s.view->selectSortAtoZ();
    QTableView* table = s.view->tableView();
    // Clearing the current index closes the editor. Delivering the posted deferred deletes removes
    // the widget before the next search.
    auto closeEditor = [table] {
        table->setCurrentIndex(QModelIndex());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    struct {
        const char* name;
        const char* widget;
    } const cases[] = {
        {"Width", "LineEditWithSlider"}, {"Hex", "QLineEdit"},   {"Flag", "QComboBox"},
        {"Mode", "QComboBox"},           {"Reset", "QPushButton"}, {"Delay", "QLineEdit"},
        {"Locked", nullptr},             {"Fixed", "QLineEdit"},     {"FixedRatio", "LineEditWithSlider"},
    };
    // Making a Value cell current opens its editor. The search takes the last visible direct
    // viewport child of an editor class. Locked, being read-only, opens none. On a mismatch the
    // failure lists every viewport child with its class, visibility and parent.
    for (const auto& c : cases) {
        const QModelIndex cell = s.valueCell(c.name);
        QVERIFY2(cell.isValid(), c.name);
        table->setCurrentIndex(cell);
        QWidget* opened = nullptr;
        for (QWidget* w : table->viewport()->findChildren<QWidget*>())
            if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                   qobject_cast<QPushButton*>(w) || qobject_cast<LineEditWithSlider*>(w)) &&
                w->parentWidget() == table->viewport())
                opened = w;
        if (c.widget == nullptr) {
            QVERIFY2(opened == nullptr, c.name);
        } else if (opened == nullptr || QString(opened->metaObject()->className()) != c.widget) {
            QStringList seen;
            for (QWidget* w : table->viewport()->findChildren<QWidget*>())
                seen << QString("%1/%2/%3").arg(w->metaObject()->className()).arg(w->isVisible()).arg(w->parentWidget() == table->viewport());
            QFAIL(qPrintable(QString(c.name) + ": " + seen.join(", ")));
        } else {
            QVERIFY2(opened != nullptr, c.name);
            QCOMPARE(QString(opened->metaObject()->className()), QString(c.widget));
        }
        // Every click fills the description box.
        QVERIFY(s.view->descriptionBox()->title().contains(c.name));
        closeEditor();
    }

    // A combo box writes a real change of selection and re-reads at once.
    table->setCurrentIndex(s.valueCell("Mode"));
    auto* combo = table->viewport()->findChild<QComboBox*>();
    QVERIFY(combo != nullptr);
    QCOMPARE(combo->currentText(), QString("First"));
    // Index 1 is Second because Hidden is not listed. The combo writes at once and re-reads, so no
    // re-read stays pending.
    combo->setCurrentIndex(1);
    QCOMPARE(s.item("Mode")->data(Qt::EditRole).toString(), QString("Second"));
    QVERIFY(!s.view->itemDelegate()->reReadPending);
    closeEditor();

    // The command button executes the command.
    table->setCurrentIndex(s.valueCell("Reset"));
    auto* button = table->viewport()->findChild<QPushButton*>();
    QVERIFY(button != nullptr);
    button->click();
    // The button writes Reset's CommandValue of 1 into ResetReg.
    QCOMPARE(s.readInt("ResetReg"), int64_t(1));
    closeEditor();

    // A text box commits when it closes.
    table->setCurrentIndex(s.valueCell("Hex"));
    auto* edit = table->viewport()->findChild<QLineEdit*>();
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->text(), QString("0x000000ff"));
    // The new text is written only when the editor closes; 0x20 reads back as 32.
    edit->setText("0x20");
    closeEditor();
    QCOMPARE(s.readInt("Hex"), int64_t(32));
}

void BrowserTest::sliderEditor()
{
    Session s;
    LineEditWithSlider editor;
    // The slider holds value times scale: Big's 0 to 2147483647 at 0.001 gives 2147483; Ratio's 0
    // to 1 at 1000 gives 1000; logarithmic ExposureTime spans 0 to 10000; FixedRatio's 3.7
    // truncates to 3. Limits are checked only where the slider is enabled.
    struct {
        const char* name;
        bool lineEnabled;
        bool sliderEnabled;
        int min, max;
    } const cases[] = {
        {"Width", true, true, 0, 100},
        {"Big", true, true, 0, 2147483},
        {"Ratio", true, true, 0, 1000},
        {"ExposureTime", true, true, 0, 10000},
        {"Huge", true, false, INT_MIN, INT_MAX},       // 64-bit range: only the line edit
        {"Unbounded", true, false, 0, 0},              // +-DBL_MAX: only the line edit
        // A fixed range disables the line edit only; the slider holds the one value.
        {"Fixed", false, true, 5, 5},
        {"FixedRatio", false, true, 3, 3},
        {"FixedLog", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        GenAPINodeItem* item = s.item(c.name);
        item->updateVals(true);
        editor.setValue(item);
        QVERIFY2(editor.lineEditWidget()->isEnabled() == c.lineEnabled, c.name);
        QVERIFY2(editor.sliderWidget()->isEnabled() == c.sliderEnabled, c.name);
        if (c.sliderEnabled) {
            QCOMPARE(editor.sliderWidget()->minimum(), c.min);
            QCOMPARE(editor.sliderWidget()->maximum(), c.max);
        }
        // The line edit's tooltip says "This value is fixed value." only when the line edit is
        // disabled.
        QCOMPARE(editor.lineEditWidget()->toolTip(), QString(c.lineEnabled ? "" : "This value is fixed value."));
    }

    // The line edit still writes a node the slider cannot represent.
    GenAPINodeItem* huge = s.item("Huge");
    huge->updateVals(true);
    editor.setValue(huge);
    // 9000000000000000000 fits an int64, whose maximum is about 9.22e18. It is written through the
    // line edit and kept in its text.
    editor.lineEditWidget()->setText("9000000000000000000");
    editor.lineEdit_EditingFinished();
    QCOMPARE(s.readInt("Huge"), int64_t(9000000000000000000));
    QCOMPARE(editor.lineEditWidget()->text(), QString("9000000000000000000"));

    // Big: position 1000 writes 1000000.
    GenAPINodeItem* big = s.item("Big");
    big->updateVals(true);
    editor.setValue(big);
    // With scale 0.001, the value 5 gives 0.005, which is position 0. Position 1000 gives 1000 /
    // 0.001 = 1000000.
    QCOMPARE(editor.calcSliderVal(int64_t(5)), 0);
    QCOMPARE(editor.convSliderValToInt(1000), int64_t(1000000));
    QCOMPARE(big->setNodeValue(editor.convSliderValToInt(1000)), 0u);
    QCOMPARE(s.readInt("Big"), int64_t(1000000));
}

void BrowserTest::sliderArithmetic_data()
{
    // scale is slider positions per unit of value. position is where value lands, checked only for
    // usable rows.
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<bool>("log");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("sliderMin");
    QTest::addColumn<int>("sliderMax");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("position");
    // Linear rows put a value at value times scale: 1e6 at 0.001 is 1000, 0.5 at 1000 is 500, and
    // -5 to 5 at 100 spans -500 to 500.
    QTest::newRow("int 0..100") << false << false << 0.0 << 100.0 << 1.0 << 0 << 100 << true << 40.0 << 40;
    QTest::newRow("int 0..2^31-1") << false << false << 0.0 << 2147483647.0 << 0.001 << 0 << 2147483 << true << 1e6 << 1000;
    QTest::newRow("int full 64-bit") << false << false << -9223372036854775808.0 << 9223372036854775807.0 << 1e-9
                                     << INT_MIN << INT_MAX << false << 0.0 << INT_MIN;
    QTest::newRow("int log 1..1000") << false << true << 1.0 << 1000.0 << 1.0 << 0 << 10000 << true << 1000.0 << 10000;
    QTest::newRow("int log full 64-bit") << false << true << -9223372036854775808.0 << 9223372036854775807.0 << 1.0 << 0
                                         << 10000 << true << -9223372036854775808.0 << 0;
    QTest::newRow("float 0..1") << true << false << 0.0 << 1.0 << 1000.0 << 0 << 1000 << true << 0.5 << 500;
    QTest::newRow("float 0..1000") << true << false << 0.0 << 1000.0 << 1.0 << 0 << 1000 << true << 10.0 << 10;
    QTest::newRow("float -5..5") << true << false << -5.0 << 5.0 << 100.0 << -500 << 500 << true << 0.0 << 0;
    // 0 to 1e12 at 1e-5 spans 10000000 positions. 0 to 1e20 and plus or minus DBL_MAX are unusable
    // with a 0 to 0 slider, while logarithmic rows span 0 to 10000 apart from plus or minus
    // DBL_MAX.
    QTest::newRow("float 0..1e12") << true << false << 0.0 << 1e12 << 1e-5 << 0 << 10000000 << true << 5e11 << 5000000;
    QTest::newRow("float 0..1e20") << true << false << 0.0 << 1e20 << 1e-9 << 0 << 0 << false << 0.0 << 0;
    QTest::newRow("float +-DBL_MAX") << true << false << -DBL_MAX << DBL_MAX << 1.0 << 0 << 0 << false << 0.0 << 0;
    QTest::newRow("float log 10..1e6 at 100") << true << true << 10.0 << 1e6 << 1.0 << 0 << 10000 << true << 100.0 << 3265;
    QTest::newRow("float log 10..1e6 at 1000") << true << true << 10.0 << 1e6 << 1.0 << 0 << 10000 << true << 1000.0 << 4993;
    QTest::newRow("float log 0..1") << true << true << 0.0 << 1.0 << 1e7 << 0 << 10000 << true << 1.0 << 10000;
    QTest::newRow("float log +-DBL_MAX") << true << true << -DBL_MAX << DBL_MAX << 1.0 << 0 << 0 << false << 0.0 << 0;
    // A fixed 3.7 at scale 1 truncates to position 3 at both ends.
    QTest::newRow("float fixed") << true << false << 3.7 << 3.7 << 1.0 << 3 << 3 << true << 3.7 << 3;
}

void BrowserTest::sliderArithmetic()
{
    QFETCH(bool, isFloat);
    QFETCH(bool, log);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, scale);
    QFETCH(int, sliderMin);
    QFETCH(int, sliderMax);
    QFETCH(bool, usable);
    QFETCH(double, value);
    QFETCH(int, position);
    SliderScale map;
    map.isFloat = isFloat;
    map.logarithmic = log;
    if (isFloat) {
        map.minFloat = min;
        map.maxFloat = max;
    } else {
        // The double 9223372036854775807.0 rounds to 2^63, which an int64 cannot hold, so values
        // near the ends are mapped to the int64 limits instead of being cast.
        map.minInt = min <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(min);
        map.maxInt = max >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(max);
    }
    // setUp derives scale, sliderMin, sliderMax and usable from the fields set above.
    map.setUp();
    QCOMPARE(map.usable, usable);
    // Unusable rows with a 0 to 0 slider stop after the usable check. The full 64-bit integer row
    // is unusable yet still checks its scale and its INT_MIN to INT_MAX limits.
    if (!usable && sliderMin == 0 && sliderMax == 0)
        return;
    // The scale is compared within a relative 1e-9, since it is a derived double.
    QVERIFY(std::fabs(map.scale - scale) <= scale * 1e-9);
    QCOMPARE(map.sliderMin, sliderMin);
    QCOMPARE(map.sliderMax, sliderMax);
    if (usable) {
        // position has an int64 overload and a double overload; the row picks one by isFloat.
        const int got = isFloat ? map.position(value) : map.position(static_cast<int64_t>(value));
        QCOMPARE(got, position);
    }
}

void BrowserTest::validValues()
{
    // Integers: min 2, increment 4, max 20.
    QCOMPARE(SliderScale::ValidInt(7, 2, 20, 4), int64_t(6));
    QCOMPARE(SliderScale::ValidInt(8, 2, 20, 4), int64_t(10));
    QCOMPARE(SliderScale::ValidInt(30, 2, 20, 4), int64_t(20));
    // With increment 0 only the clamp applies, so -5 becomes the minimum 2. The INT64 range with
    // increment 3 returns INT64_MAX unchanged.
    QCOMPARE(SliderScale::ValidInt(-5, 2, 20, 0), int64_t(2));
    QCOMPARE(SliderScale::ValidInt(INT64_MAX, INT64_MIN, INT64_MAX, 3), INT64_MAX);
    QCOMPARE(SliderScale::ValidInt(INT64_MAX - 1, INT64_MIN, INT64_MAX, 1), INT64_MAX - 1);
    // Floats: min 0, increment 0.5; an increment of 0, negative or not finite is none.
    QCOMPARE(SliderScale::ValidFloat(1.3, 0, 10, true, 0.5), 1.5);
    QCOMPARE(SliderScale::ValidFloat(1.2, 0, 10, true, 0.5), 1.0);
    QCOMPARE(SliderScale::ValidFloat(1.3, 0, 10, true, 0.0), 1.3);
    QCOMPARE(SliderScale::ValidFloat(1.3, 0, 10, true, -0.5), 1.3);
    QCOMPARE(SliderScale::ValidFloat(1.3, 0, 10, true, std::nan("")), 1.3);
    QCOMPARE(SliderScale::ValidFloat(1.3, 0, 10, true, INFINITY), 1.3);
    QCOMPARE(SliderScale::ValidFloat(5.0, -DBL_MAX, DBL_MAX, true, 1.0), 5.0);
    // In this call NaN comes back as 0.0.
    QCOMPARE(SliderScale::ValidFloat(std::nan(""), 0, 10, false, 0), 0.0);
    // Log float 10..1e6: position 5000 is about 1009 before the rule.
    SliderScale map;
    map.isFloat = map.logarithmic = true;
    map.minFloat = 10;
    map.maxFloat = 1e6;
    map.setUp();
    QVERIFY(std::fabs(map.toFloat(5000) - 1009.0) < 1.0);
    // With both limits at 10, setUp marks the scale as fixed.
    map.maxFloat = 10;
    map.setUp();
    QVERIFY(map.fixed);
}

void BrowserTest::descriptionBox()
{
    Session s;
    DescBox* box = s.view->descriptionBox();
    box->setText(s.item("Width"));
    // The title names the node and its type, adding "read-only" for the category. An integer's
    // tooltip lists Max, Min and Inc, and a category has none.
    QCOMPARE(box->title(), QString("Description: Width (Integer node)"));
    QCOMPARE(box->toolTip(), QString("Max = 100, Min = 0, Inc = 1"));
    box->setText(s.item("Main"));
    QCOMPARE(box->title(), QString("Description: Main (Category node, read-only)"));
    QCOMPARE(box->toolTip(), QString());
    box->setText(s.item("Ratio"));
    // A float without an increment ends its tooltip with "Does not have Inc value.". An
    // enumeration's tooltip gives the current entry and its value.
    QVERIFY(box->toolTip().endsWith(". Does not have Inc value."));
    box->setText(s.item("Mode"));
    QCOMPARE(box->toolTip(), QString("Current value is First (1)"));
    // Camera texts are shown as they are, never as markup.
    box->setText(s.item("Markup"));
    // Every label is plain text, so the description's img and b tags show as text. The item's own
    // tooltip role escapes the markup of the ToolTip.
    QCOMPARE(box->text(), QString("<img src=\"/etc/hostname\"><b>bold</b>"));
    for (QLabel* label : box->findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    const QString tip = s.item("Markup")->data(Qt::ToolTipRole).toString();
    QVERIFY(tip.contains("&lt;b&gt;tip&lt;/b&gt;"));
    QCOMPARE(s.item("Width")->data(Qt::ToolTipRole).toString(), s.item("Width")->getToolTip());
    // A null item clears the box, leaving the current index at -1.
    box->setText(nullptr);
    QCOMPARE(box->getCurrentIndex(), -1);
}

void BrowserTest::operationLog()
{
    Session s;
    // Attaching the camera wrote the preamble alone; no read is logged at level 1.
    QCOMPARE(s.log.size(), 1);
    QVERIFY(s.log[0].startsWith("Orvu::CAM_API_STATUS status = Orvu::CAM_API_STS_SUCCESS;\n"));
    QVERIFY(s.log[0].endsWith("Orvu::CAM_NODE_HANDLE hNode = NULL;\n"));
    s.log.clear();
    s.view->updateAllFeatures(true);
    QCOMPARE(s.log.size(), 0);
    QCOMPARE(s.item("Width")->setNodeValue(QString("100")), 0u);
    // A write logs the calls that repeat it: the node lookup, then the typed set with the value as
    // written.
    QCOMPARE(s.log, QStringList({"status = Orvu::Nd_GetNode(hCam, \"Width\", &hNode);\n"
                                 "status = Orvu::Nd_SetIntValue(hcam, hNode, 100);\n"}));
    s.log.clear();
    const CAM_API_STATUS refused = s.item("Ratio")->setNodeValue(2.0);
    QVERIFY(refused != 0);
    // A refused write adds the status in eight lower-case hexadecimal digits, the format built
    // with arg(refused, 8, 16, '0').
    QCOMPARE(s.log, QStringList({QString("status = Orvu::Nd_GetNode(hCam, \"Ratio\", &hNode);\n"
                                         "status = Orvu::Nd_SetFloatValue(hCam, hNode, 2);\n"
                                         "Failed!! Status code: 0x%1.\n")
                                     .arg(refused, 8, 16, QChar('0'))}));
    s.log.clear();
    s.item("Flag")->setNodeValue(QString(""));
    // The empty text is logged as a set to false, then its failure: 0x0000000d is 13,
    // CAM_API_STS_INVALID_PARAMETER.
    QCOMPARE(s.log.value(0), QString("status = Orvu::Nd_GetNode(hCam, \"Flag\", &hNode);\n"
                                     "status = Orvu::Nd_SetBoolValue(hCam, hNode, false);\n"
                                     "Failed!! Status code: 0x0000000d.\n"));
    s.log.clear();
    // In OpeLogRead mode reads are logged too. The enumeration read starts with the size query,
    // with a NULL buffer and &len.
    s.view->setOperationLogMode(OpeLogRead);
    s.item("Mode")->getNodeValue(false, true);
    QVERIFY(s.log.value(0).contains("Nd_GetEnumStrValue(hCam, hNode, NULL, &len)"));
}

void BrowserTest::reReadPass()
{
    Session s;
    // A write through the API is seen only by a forced pass when nothing is pending.
    CAM_NODE_HANDLE h = 0;
    Nd_GetNode(s.cam, "Width", &h);
    QCOMPARE(Nd_SetIntValue(s.cam, h, 12), 0u);
    // Without a pending re-read, updateAllFeatures(false) skips the pass, so the API's write of 12
    // is not yet shown. true forces it.
    s.view->updateAllFeatures(false);
    QCOMPARE(s.item("Width")->data(Qt::EditRole).toString(), QString("64"));
    s.view->updateAllFeatures(true);
    QCOMPARE(s.item("Width")->data(Qt::EditRole).toString(), QString("12"));
    // The refresh action forces the pass.
    QCOMPARE(Nd_SetIntValue(s.cam, h, 13), 0u);
    s.view->findChild<QAction*>("actRefresh")->trigger();
    QCOMPARE(s.item("Width")->data(Qt::EditRole).toString(), QString("13"));
    // Closing the editor at the start of acquisition keeps the fold and filter state.
    const QStringList shown = s.shownNames();
    // closeEditOperation leaves the same rows shown.
    s.view->closeEditOperation();
    QCOMPARE(s.shownNames(), shown);
}

void BrowserTest::corpus_data()
{
    QTest::addColumn<QString>("file");
    const QDir dir(QStringLiteral(VIEWER_GENICAM_CORPUS));
    // The corpus folder and its comma-separated file list come from the build. Empty entries, such
    // as one after a trailing comma, give no row.
    for (const QString& name : QStringLiteral(VIEWER_GENICAM_CORPUS_FILES).split(',', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

namespace {

// A text of the node as the node functions give it (value or unit); false when a call fails.
bool ReadNodeText(CAM_API_STATUS (*get)(CAM_HANDLE, CAM_NODE_HANDLE, char*, uint32_t*), CAM_HANDLE cam,
                  CAM_NODE_HANDLE node, QString* text)
{
    // The first call, with a null buffer, asks for the size. The buffer has size + 1 zeroed bytes,
    // so the text ends in a zero even if size leaves out the terminator. A size of 0 skips the
    // second call and gives an empty text.
    uint32_t size = 0;
    if (get(cam, node, nullptr, &size) != 0)
        return false;
    std::vector<char> buf(size + 1, '\0');
    if (size > 0 && get(cam, node, buf.data(), &size) != 0)
        return false;
    *text = QString::fromLatin1(buf.data());
    return true;
}

// The Value cell's text that the node functions' own reads give, in the item's number form; false
// for nodes without a value text (categories, ports, registers) and when a read fails.
bool ExpectedValueCell(CAM_HANDLE cam, GenAPINodeItem* item, QString* cell)
{
    // NI, NA and WO nodes get the browser's placeholder texts, and any mode other than RO or RW
    // skips the node. Numbers go through the item's getValueStr, so the expected text uses the
    // same form as the cell.
    const CAM_NODE_HANDLE h = item->getNodeHandle();
    OC_NODE_ACCESS_MODE mode{};
    if (Nd_GetAccessMode(cam, h, &mode) != 0)
        return false;
    QString text;
    if (mode == OC_NODE_ACCESS_MODE_NI) {
        text = "== Not Implemented ==";
    } else if (mode == OC_NODE_ACCESS_MODE_NA) {
        text = "== Not Available ==";
    } else if (mode == OC_NODE_ACCESS_MODE_WO) {
        text = "== Write-Only ==";
    } else if (mode != OC_NODE_ACCESS_MODE_RO && mode != OC_NODE_ACCESS_MODE_RW) {
        return false;
    } else {
        switch (item->getNodeType()) {
        case OC_NODE_TYPE_INTEGER: {
            int64_t v = 0;
            if (Nd_GetIntValue(cam, h, &v) != 0)
                return false;
            text = item->getValueStr(v);
            break;
        }
        case OC_NODE_TYPE_FLOAT: {
            double v = 0;
            if (Nd_GetFloatValue(cam, h, &v) != 0)
                return false;
            text = item->getValueStr(v);
            break;
        }
        case OC_NODE_TYPE_BOOLEAN: {
            bool v = false;
            if (Nd_GetBoolValue(cam, h, &v) != 0)
                return false;
            text = v ? "true" : "false";
            break;
        }
        case OC_NODE_TYPE_COMMAND:
            text = "== Command node ==";
            break;
        case OC_NODE_TYPE_STRING:
            if (!ReadNodeText([](CAM_HANDLE c, CAM_NODE_HANDLE n, char* b, uint32_t* z) { return Nd_GetStrValue(c, n, b, z); },
                              cam, h, &text))
                return false;
            break;
        case OC_NODE_TYPE_ENUMERATION:
            if (!ReadNodeText([](CAM_HANDLE c, CAM_NODE_HANDLE n, char* b, uint32_t* z) { return Nd_GetEnumStrValue(c, n, b, z); },
                              cam, h, &text))
                return false;
            break;
        default:
            return false;
        }
    }
    // The unit is read for every node, placeholders included. It is joined with one space only
    // when nonempty, and a failed unit read also skips the node.
    QString unit;
    if (!ReadNodeText(Nd_GetUnit, cam, h, &unit))
        return false;
    *cell = unit.isEmpty() ? text : text + " " + unit;
    return true;
}

// Every item whose Value cell differs from what the node functions read: "name: shown != read".
QStringList ValueCellMismatches(const Session& s, int* compared)
{
    // Nodes that ExpectedValueCell skips are not counted in compared.
    QStringList mismatches;
    *compared = 0;
    for (int i = 0; i < s.view->itemCount(); ++i) {
        GenAPINodeItem* item = s.view->itemAt(i);
        QString expected;
        if (!ExpectedValueCell(s.cam, item, &expected))
            continue;
        ++*compared;
        const QString shown = item->data(Qt::EditRole).toString();
        if (shown != expected)
            mismatches << QString("%1: \"%2\" != \"%3\"").arg(item->getNodeName(), shown, expected);
    }
    return mismatches;
}

// The class of editor that the table opens for an editor kind.
const char* EditorClass(EditorWidgetType kind)
{
    // EditorNone and any other kind mean no editor.
    switch (kind) {
    case TextBox: return "QLineEdit";
    case ComboBox: return "QComboBox";
    case Slider: return "LineEditWithSlider";
    case Button: return "QPushButton";
    default: return nullptr;
    }
}

// The editor open in the table now, if any.
QWidget* OpenEditor(QTableView* table)
{
    // Only direct viewport children are searched, and the first visible editor found is returned.
    for (QWidget* w : table->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() &&
            (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) ||
             qobject_cast<LineEditWithSlider*>(w)))
            return w;
    return nullptr;
}

// What is wrong with a slider editor set up for the item, or nothing: the line edit holds the
// value text, and every slider position turns into a value inside the node's range (when the
// camera's limits leave one; registers at 0 can give a minimum above the maximum).
QString SliderProblem(LineEditWithSlider& editor, GenAPINodeItem* item)
{
    // The line edit must show the node's value text. An unusable scale requires a disabled slider.
    // When the node's minimum lies above its maximum, or a float limit is NaN, which the negated
    // <= also catches, the range is not checked. Otherwise the minimum, current and maximum
    // positions must each convert to a value inside the node's range.
    const QString value = item->getNodeValue(false, false);
    if (editor.lineEditWidget()->text() != value)
        return "line edit shows " + editor.lineEditWidget()->text() + " for " + value;
    const QSlider* slider = editor.sliderWidget();
    if (!editor.sliderScale().usable)
        return slider->isEnabled() ? "slider enabled for a range it cannot represent" : QString();
    if (!slider->isEnabled())
        return "slider disabled";
    const bool isFloat = item->getNodeType() == OC_NODE_TYPE_FLOAT;
    if (isFloat ? !(item->getMinFloat() <= item->getMaxFloat()) : item->getMinInt() > item->getMaxInt())
        return QString();
    for (int p : {slider->minimum(), slider->value(), slider->maximum()}) {
        const bool inside = isFloat ? editor.convSliderValToFloat(p) >= item->getMinFloat() &&
                                      editor.convSliderValToFloat(p) <= item->getMaxFloat()
                                : editor.convSliderValToInt(p) >= item->getMinInt() &&
                                      editor.convSliderValToInt(p) <= item->getMaxInt();
        if (!inside)
            return QString("position %1 leaves the range").arg(p);
    }
    return QString();
}

}  // namespace

void BrowserTest::corpus()
{
    QFETCH(QString, file);
    std::string reason;
    // QSKIP and QFAIL return from the test, so no case falls through to the next.
    switch (CheckCorpusFile(VIEWER_GENICAM_CORPUS, QFileInfo(file).fileName().toStdString(), reason)) {
    case CorpusFile::FolderAbsent:
        QSKIP(reason.c_str());
    case CorpusFile::Unusable:
        QFAIL(reason.c_str());
    case CorpusFile::Ready:
        break;
    }
    Session s(file.toStdString());
    QVERIFY(s.built);
    QVERIFY(s.view->itemCount() > 5);
    // Every value as the node functions read it.
    int compared = 0;
    QStringList mismatches = ValueCellMismatches(s, &compared);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("\n")));
    QVERIFY(compared > 0);

    // Every level in both orders; the last one lists every implemented feature.
    for (bool az : {false, true})
        for (OC_NODE_VISIBILITY level = 0; level <= 3; ++level)
            s.view->sortAndFilter(az, level);
    QVERIFY(s.view->proxy()->rowCount() > 0);

    // Every writable feature opens its editor, filled with its value; closing it writes the value
    // back. Every slider is set up for its node's range.
    QTableView* table = s.view->tableView();
    // One free-standing editor, outside the table, is set up for every slider node.
    LineEditWithSlider slider;
    int editors = 0;
    for (int r = 0; r < s.view->proxy()->rowCount(); ++r) {
        const QModelIndex cell = s.view->proxy()->index(r, 2);
        GenAPINodeItem* item = s.view->itemOf(cell);
        QVERIFY(item != nullptr);
        const QString name = item->getNodeName();
        QVERIFY2(!item->getStrTypeNode().isEmpty(), qPrintable(name));
        if (item->getTypeEditor() == Slider) {
            item->updateVals(true);
            slider.setValue(item);
            const QString problem = SliderProblem(slider, item);
            QVERIFY2(problem.isEmpty(), qPrintable(name + ": " + problem));
        }
        table->setCurrentIndex(cell);
        QWidget* editor = OpenEditor(table);
        // A node that is not writable must open no editor; a writable one must open the class that
        // matches its editor kind.
        const char* expected = item->isWritable() ? EditorClass(item->getTypeEditor()) : nullptr;
        if (expected == nullptr) {
            QVERIFY2(editor == nullptr, qPrintable(name));
        } else {
            QVERIFY2(editor != nullptr, qPrintable(name));
            QCOMPARE(QString(editor->metaObject()->className()), QString(expected));
            ++editors;
            const QString shown = cell.data(Qt::EditRole).toString();
            if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
                QCOMPARE(edit->text(), shown);
            } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
                const int at = combo->findText(item->getNodeValue(false, false));
                // A value that is not among the listed entries shows the first one (if any).
                QVERIFY2(combo->currentIndex() == (at >= 0 ? at : combo->count() > 0 ? 0 : -1), qPrintable(name));
            } else if (auto* withSlider = qobject_cast<LineEditWithSlider*>(editor)) {
                const QString problem = SliderProblem(*withSlider, item);
                QVERIFY2(problem.isEmpty(), qPrintable(name + ": " + problem));
            } else {
                QCOMPARE(qobject_cast<QPushButton*>(editor)->text(), QString("Execute"));
            }
        }
        // The editor is closed and its deletion delivered before checking that none remains open.
        table->setCurrentIndex(QModelIndex());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(OpenEditor(table) == nullptr, qPrintable(name));
    }
    QVERIFY(editors > 0);

    // After the writes and a refresh, every value is again what the node functions read.
    s.view->updateAllFeatures(true);
    mismatches = ValueCellMismatches(s, &compared);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("\n")));
    qInfo("%d nodes, %d values compared, %d editors", s.view->itemCount(), compared, editors);
}

// BrowserTest declares Q_OBJECT in this .cpp, so the moc output is included right after.
VIEWER_TEST_MAIN(BrowserTest)
#include "BrowserTest.moc"

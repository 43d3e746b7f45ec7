/*
 * Drives one viewer process for the tests: ViewerSession writes the simulator's camera
 * configuration, checks that the loaded libusb is the simulator, and builds and shows the real
 * main window, then reaches entries and modal dialogs by polling the Qt event loop. EndTestProcess
 * is meant to end such a process: it waits for the remaining threads to finish and then runs the
 * leak check under AddressSanitizer. The rest of the file works out which threads are left.
 */
#include "ViewerSession.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QPushButton>

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DispThread.h"
#include "ViewerTestMain.h"

ViewerSession::ViewerSession(const std::string& simConfig) : m_sdk(VIEWER_TRANSPORT)
{
    m_sdk.Link(VIEWER_CAMLIB, "libOrvuU3vCamApi_64.so");
    // The configuration file and ORVU_CAMSIM_CONFIG are in place before the simulator library is
    // loaded and the window is built.
    const std::string path = m_sdk.Dir() + "/camsim.cfg";
    std::ofstream(path) << simConfig;
    setenv("ORVU_CAMSIM_CONFIG", path.c_str(), 1);
    m_usb = dlopen("libusb-1.0.so.0", RTLD_NOW);
    // A libusb that does not export camsim_reset is the system's own and not the simulator, so no
    // test could drive its cameras.
    if (m_usb == nullptr || sim<int (*)()>("camsim_reset") == nullptr)
        qFatal("the simulator is not first in LD_LIBRARY_PATH");
    m_window = std::make_unique<MainWindow>();
    m_window->show();
}

ViewerSession::~ViewerSession()
{
    // The window goes first so that its teardown runs while this handle still keeps the simulator
    // library loaded.
    m_window.reset();
    if (m_usb != nullptr)
        dlclose(m_usb);
}

QAction* ViewerSession::action(const char* name) const
{
    // A missing entry ends the process, so callers never get null.
    QAction* a = m_window->findChild<QAction*>(name);
    if (a == nullptr)
        qFatal("no entry %s", name);
    return a;
}

QString ViewerSession::logText() const
{
    return m_window->findChild<QTextEdit*>("messageLogEdit")->toPlainText();
}

// The poll timer runs every 20 ms, hands the active modal widget to `drive` and latches `done`
// once `drive` answers true. If the entry runs its dialog in a nested event loop, trigger()
// returns only after the dialog closes, and the timers fire within that loop. After 30 s the
// deadline closes any modal still open, so trigger() returns and the result is false.
bool ViewerSession::triggerWithModal(const char* actionName, const std::function<bool(QWidget*)>& drive)
{
    bool done = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!done && modal != nullptr && drive(modal))
            done = true;
    });
    poll.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    deadline.start(30000);
    action(actionName)->trigger();
    (void)QTest::qWaitFor([&] { return done && QApplication::activeModalWidget() == nullptr; }, 30000);
    return done;
}

bool ViewerSession::openCamera(int row)
{
    const bool driven = triggerWithModal("actionOpen", [row](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>("discoveryWidget");
        auto* open = modal->findChild<QPushButton*>("openButton");
        // Answering false retries at the next poll, until discovery has filled the row and enabled
        // Open.
        if (list == nullptr || open == nullptr || list->topLevelItemCount() <= row || !open->isEnabled())
            return false;
        list->setCurrentItem(list->topLevelItem(row));
        open->click();
        return true;
    });
    // A driven dialog is not enough: the window must also have reached the opened state.
    return driven && m_window->mainState() == MAIN_STATE_OPENED;
}

long long ViewerSession::waitForPicture(long long after, double seconds)
{
    long long id = -1;
    (void)QTest::qWaitFor(
        [&] {
            id = shownBlockId();
            return id > after;
        },
        static_cast<int>(seconds * 1000));
    // With after = -1, any picture counts, since shownBlockId is -1 only while there is none. A
    // timeout gives -1, for example after 20.0 s, which is 20000 ms.
    return id > after ? id : -1;
}

long long ViewerSession::shownBlockId() const
{
    return m_window->capturedImage().isNull() ? -1 : static_cast<long long>(m_window->capturedBlockId());
}

bool ViewerSession::waitForDisplayPasses(uint64_t count)
{
    DispThread* thread = m_window->dispThread();
    // There is no display thread unless acquisition is running.
    if (thread == nullptr)
        return false;
    const uint64_t target = thread->passes() + count;
    if (!QTest::qWaitFor([&] { return thread->passes() >= target; }, 20000))
        return false;
    // Delivers the pictures the display thread queued for the GUI thread while this method waited.
    QCoreApplication::sendPostedEvents();
    return true;
}

bool AllEnabled(const ViewerSession& s, const std::vector<const char*>& names, bool enabled)
{
    for (const char* name : names)
        if (s.action(name)->isEnabled() != enabled)
            return false;
    // An empty list gives true.
    return true;
}

namespace {

#ifdef __SANITIZE_THREAD__
// ThreadSanitizer starts a thread of its own with the process's first thread and keeps it to the
// end; it carries the name of the thread that started it. The first thread starts here, before
// main, under a name of its own, so that the runtime's thread can be told from the others.
const char kSanitizerThread[] = "tsan runtime";
[[maybe_unused]] const bool g_sanitizerThreadNamed = [] {
    // 16 bytes is the thread name limit, counting the terminating zero.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    pthread_setname_np(pthread_self(), kSanitizerThread);
    // Creating a thread while the first one carries the marker name gives the runtime's thread
    // that name, and the old name is then put back.
    std::thread([] {}).join();
    pthread_setname_np(pthread_self(), name);
    return true;
}();
#endif

// Threads that stay to the end of the process: Qt's D-Bus connection, a sanitizer's own.
bool KeptToTheEnd(const std::string& name)
{
#ifdef __SANITIZE_THREAD__
    if (name == kSanitizerThread)
        return true;
#endif
    return name == "QDBusConnection";
}

// The names of this process's other threads, but for those kept until exit.
std::vector<std::string> EndingThreads()
{
    std::vector<std::string> names;
    const std::string self = std::to_string(gettid());
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            // This skips "." and "..", and also the calling thread.
            if (entry->d_name[0] == '.' || entry->d_name == self)
                continue;
            std::string name = ReadFile(std::string("/proc/self/task/") + entry->d_name + "/comm");
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            if (!KeptToTheEnd(name))
                names.push_back(std::string(entry->d_name) + " (" + name + ")");
        }
        closedir(dir);
    }
    return names;
}

}  // namespace

int EndTestProcess(int status)
{
    // Waits up to 60 s for the other threads to end. If any remain, their ids and names are
    // printed and the status becomes 1.
    if (!WaitFor([] { return EndingThreads().empty(); }, 60.0)) {
        std::string names;
        for (const std::string& name : EndingThreads())
            names += " " + name;
        std::fprintf(stderr, "threads still running at exit:%s\n", names.c_str());
        return 1;
    }
#ifdef __SANITIZE_ADDRESS__
    // The leak check runs only once no other thread is left.
    __lsan_do_leak_check();
#endif
    return status;
}

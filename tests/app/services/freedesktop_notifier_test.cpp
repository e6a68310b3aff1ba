// The notifications over D-Bus, on a private bus of the test's own: a
// dbus-daemon started by the test (no service of the machine can be
// started on it), where a fake notification service of the test answers,
// or nobody does. Skipped where dbus-daemon is not installed.

#include "app/services/freedesktop_notifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// One call of Notify as the service received it.
struct ReceivedNotification {
    QString app_name;
    quint32 replaces_id;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
    int timeout;
};

// The service's side of org.freedesktop.Notifications: records each call
// and answers it with the next id.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<ReceivedNotification> received;

public Q_SLOTS:
    quint32 Notify(const QString& app_name, quint32 replaces_id, const QString& app_icon,
                   const QString& summary, const QString& body, const QStringList& /*actions*/,
                   const QVariantMap& hints, int expire_timeout) {
        received.push_back({app_name, replaces_id, app_icon, summary, body, hints, expire_timeout});
        return static_cast<quint32>(40 + received.size());
    }
};

// A dbus-daemon of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) {
            return;
        }
        const fs::path folder = test::make_scratch_dir("bus");
        // The session bus's rules, without its service folders: nothing is
        // started on demand, so no notification service of the machine
        // answers in the fake one's place.
        const fs::path config = folder / "bus.conf";
        test::write_file(
            config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
            "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
            "busconfig.dtd\">\n<busconfig><type>session</type><listen>unix:dir=" +
                folder.string() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        daemon_.start(program, {QStringLiteral("--config-file=") + QString::fromStdString(config),
                                QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000)) {
            return;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

    // A connection of its own to the bus.
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
};

class FreedesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        }
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // The fake service, answering on the bus under the service's name.
    void start_service() {
        QDBusConnection service = bus_.connect(QStringLiteral("service"));
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerObject(QLatin1String(FreedesktopNotifier::kPath), &service_,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QLatin1String(FreedesktopNotifier::kService)));
    }

    std::shared_ptr<FreedesktopNotifier> make_notifier(QString icon = {}) {
        return std::make_shared<FreedesktopNotifier>(
            bus_.connect(QStringLiteral("client")),
            [this](const DesktopNotification& notification) { fell_back_.push_back(notification); },
            std::move(icon));
    }

    PrivateBus bus_;
    FakeNotificationService service_;
    std::vector<DesktopNotification> fell_back_;
};

TEST_F(FreedesktopNotifierTest, TheServiceGetsEachNotificationAndEachReplacesTheOneBefore) {
    start_service();
    const auto notifier = make_notifier(QStringLiteral("file:///opt/kestrova/kvx_icon.png"));
    notifier->notify(
        {"Kestrova", "Backup completed: 1,204 files, 2.1 GB", NotificationUrgency::normal});
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return service_.received.size() == 1;
    }));
    const ReceivedNotification& first = service_.received[0];
    EXPECT_EQ(first.app_name, "Kestrova");
    EXPECT_EQ(first.replaces_id, 0u);
    EXPECT_EQ(first.icon, "file:///opt/kestrova/kvx_icon.png");
    EXPECT_EQ(first.summary, "Kestrova");
    EXPECT_EQ(first.body, "Backup completed: 1,204 files, 2.1 GB");
    EXPECT_EQ(first.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(first.timeout, -1);

    // The answer (id 41) comes back; the next notification replaces it.
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return notifier->last_id() == 41;
    }));
    notifier->notify(
        {"Kestrova", "Backup failed: the drive is gone", NotificationUrgency::critical});
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return service_.received.size() == 2;
    }));
    EXPECT_EQ(service_.received[1].replaces_id, 41u);
    EXPECT_EQ(service_.received[1].hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_TRUE(fell_back_.empty());
}

TEST_F(FreedesktopNotifierTest, WithNobodyAnsweringTheFallbackShowsTheNotification) {
    const auto notifier = make_notifier();
    const DesktopNotification notification{"Kestrova", "Backup completed with 3 failed files",
                                           NotificationUrgency::normal};
    notifier->notify(notification);
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return !fell_back_.empty();
    }));
    EXPECT_EQ(fell_back_, std::vector<DesktopNotification>{notification});
}

TEST(FreedesktopNotifier, WithoutABusTheFallbackShowsTheNotificationAtOnce) {
    std::vector<DesktopNotification> fell_back;
    const auto notifier = std::make_shared<FreedesktopNotifier>(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("nowhere")),
        [&](const DesktopNotification& notification) { fell_back.push_back(notification); });
    notifier->notify({"Kestrova", "Backup failed: x", NotificationUrgency::critical});
    EXPECT_EQ(fell_back.size(), 1u);
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace
}  // namespace kestrova

#include "freedesktop_notifier_test.moc"

#pragma once

// A private CUPS print spooler for tests: its own cupsd with its configuration, spool, logs and
// socket in a temporary folder, and queues that print into files there. Starting it points the
// test process at it through CUPS_SERVER, so it must start before the first QPrinter or print
// dialog asks for the printers. The daemon is stopped by its process id when the object goes.
//
//     CupsSpooler spooler;
//     if (const QString why = CupsSpooler::missing(); !why.isEmpty())
//         QSKIP(qPrintable(why));
//     QVERIFY2(spooler.start(), qPrintable(spooler.lastError()));
//     QVERIFY2(spooler.addQueue("korvane_test", {"print-scaling-default=fit"}), ...);
//     ... print to "korvane_test" ...
//     QVERIFY2(spooler.waitForOutput("korvane_test"), ...);  // then read spooler.outputPath("korvane_test")
//
// It is asked directly through the print system's library (link Cups::Cups).
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cups/cups.h>
#include <signal.h>
#include <sys/prctl.h>

class CupsSpooler {
public:
    CupsSpooler() = default;
    ~CupsSpooler() { stop(); }
    CupsSpooler(const CupsSpooler&) = delete;
    CupsSpooler& operator=(const CupsSpooler&) = delete;

    // Why the spooler can't run here (a tool that is not installed), or nothing.
    static QString missing() {
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
        for (const QString& tool : {QStringLiteral("cupsd"), QStringLiteral("lpadmin")})
            if (QStandardPaths::findExecutable(tool).isEmpty() &&
                QStandardPaths::findExecutable(tool, sbin).isEmpty())
                return tool + QStringLiteral(" is not installed (packages cups, cups-client)");
        if (QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty())
            return QStringLiteral("lpstat is not installed (package cups-client)");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/filter/pdftopdf")) ||
            !QFileInfo::exists(QString::fromLatin1(kPdfDriver)))
            return QStringLiteral("the PDF filters are not installed (package cups-filters)");
        return {};
    }

    // Why the print tests that measure a spooled job can't run here: the spooler, or Ghostscript
    // that renders the job (package ghostscript); nothing when they can.
    static QString missingForMeasuring() {
        QString why = missing();
        if (why.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
            why = QStringLiteral("gs is not installed (package ghostscript)");
        return why;
    }

    // Starts the daemon with a file queue set to fit the job to the page, as a desktop's default
    // printer is, so that true size has to hold against it. False, with lastError(), when it
    // can't be started.
    bool startWithFittingQueue(const QString& queue) {
        return start() && addQueue(queue, {QStringLiteral("print-scaling-default=fit"),
                                           QStringLiteral("fit-to-page-default=true")});
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString outputPath(const QString& queue) const {
        return m_dir.filePath(QStringLiteral("out/") + queue + ".ps");
    }
    QString lastError() const { return m_error; }
    qint64 processId() const { return m_daemon.processId(); }

    // Writes the configuration, starts the daemon in the foreground and waits until it answers.
    bool start() {
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        const QString root = m_dir.path();
        // The filters run as lp: the folders must be open to it.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
        for (const char* sub : {"spool/tmp", "cache", "state", "log", "out", "ppd"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        if (!write(QStringLiteral("cupsd.conf"), QStringLiteral("Listen %1\n"
                                                                "LogLevel debug\n"
                                                                "WebInterface No\n"
                                                                "Browsing Off\n"
                                                                "DefaultAuthType None\n"
                                                                "<Location />\n"
                                                                "  Order allow,deny\n"
                                                                "  Allow all\n"
                                                                "</Location>\n"
                                                                "<Policy default>\n"
                                                                "  <Limit All>\n"
                                                                "    Order deny,allow\n"
                                                                "    Allow all\n"
                                                                "  </Limit>\n"
                                                                "</Policy>\n")
                                                     .arg(socketPath())) ||
            !write(QStringLiteral("cups-files.conf"), QStringLiteral("ServerRoot %1\n"
                                                                     "RequestRoot %1/spool\n"
                                                                     "TempDir %1/spool/tmp\n"
                                                                     "CacheDir %1/cache\n"
                                                                     "StateDir %1/state\n"
                                                                     "AccessLog %1/log/access_log\n"
                                                                     "ErrorLog %1/log/error_log\n"
                                                                     "PageLog %1/log/page_log\n"
                                                                     "Printcap %1/printcap\n"
                                                                     "FileDevice Yes\n"
                                                                     "User lp\n"
                                                                     "Group lp\n"
                                                                     "Sandboxing relaxed\n")
                                                          .arg(root)))
            return false;

        qputenv("CUPS_SERVER", socketPath().toLocal8Bit());
        m_daemon.setProgram(tool(QStringLiteral("cupsd")));
        m_daemon.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                               m_dir.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                               m_dir.filePath(QStringLiteral("cups-files.conf"))});
        m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        // A test that ends without its destructors (a crash, an abort) takes the daemon with it:
        // left running, it would keep the test's output open and CTest would wait for it until
        // the test's time limit.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000))
            return fail(QStringLiteral("cupsd did not start: ") + m_daemon.errorString());
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (m_daemon.state() != QProcess::Running)
                return fail(QStringLiteral("cupsd ended at once:\n") + errorLog());
            if (QFileInfo::exists(socketPath()) && activeJobs(QString()) >= 0)
                return true;
            QThread::msleep(kPollMs);
        }
        return fail(QStringLiteral("cupsd does not answer:\n") + errorLog());
    }

    // What a queue hands to its file: PostScript from the generic PostScript driver (the usual
    // office printer), or PDF from the generic PDF driver (its text can be read back).
    enum class Output { PostScript, Pdf };

    // A queue printing into outputPath(queue) on A4 paper, with the options given (lpadmin -o,
    // e.g. "print-scaling-default=fit").
    bool addQueue(const QString& queue, const QStringList& options = {}, Output output = Output::PostScript) {
        QStringList arguments{QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("file://") + outputPath(queue)};
        if (output == Output::Pdf)
            arguments << QStringLiteral("-P") << QString::fromLatin1(kPdfDriver);
        else
            arguments << QStringLiteral("-m") << QStringLiteral("drv:///sample.drv/generic.ppd");
        arguments << QStringLiteral("-o") << QStringLiteral("media=A4") << QStringLiteral("-o")
                  << QStringLiteral("PageSize=A4");
        for (const QString& option : options)
            arguments << QStringLiteral("-o") << option;
        return run(tool(QStringLiteral("lpadmin")), arguments);
    }

    // Waits until the queue has no job left and its output file holds the last job; the output
    // of an earlier job should be removed (clearOutput) before printing. The daemon is asked
    // directly, a few milliseconds apart, so that the test goes on as soon as the job is done.
    bool waitForOutput(const QString& queue, int timeoutMs = 90000) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const int pending = activeJobs(queue);
            if (pending < 0)
                return fail(QStringLiteral("cupsd does not answer about %1:\n").arg(queue) + errorLog());
            if (pending == 0 && QFileInfo(outputPath(queue)).size() > 0)
                return true;
            QThread::msleep(kPollMs);
        }
        return fail(QStringLiteral("no output from %1:\n").arg(queue) + errorLog());
    }

    void clearOutput(const QString& queue) { QFile::remove(outputPath(queue)); }

    // Removes the queue, as when a network printer goes away.
    bool removeQueue(const QString& queue) {
        return run(tool(QStringLiteral("lpadmin")), {QStringLiteral("-x"), queue});
    }

    // Makes the queue refuse new jobs (cupsreject) or stops it (cupsdisable), with the reason given.
    bool reject(const QString& queue, const QString& reason) {
        return run(tool(QStringLiteral("cupsreject")), {QStringLiteral("-r"), reason, queue});
    }
    bool disable(const QString& queue, const QString& reason) {
        return run(tool(QStringLiteral("cupsdisable")), {QStringLiteral("-r"), reason, queue});
    }

    // Every job the queue ever took, finished or not (one line of lpstat each).
    QStringList jobs(const QString& queue) {
        QString listed;
        if (!run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue},
                 &listed))
            return {QStringLiteral("(lpstat failed: %1)").arg(m_error)};
        return listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The end of the daemon's log, for failure messages.
    QString errorLog() const {
        QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = log.readAll();
        return QString::fromLocal8Bit(all.right(4000));
    }

    // Ends the daemon by its process id and waits for it.
    void stop() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

private:
    static constexpr const char* kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
    static constexpr int kPollMs = 20;

    // The jobs of `queue` (of every queue when empty) not finished yet, as the daemon answers on
    // its socket; -1 when it does not answer. This sets the print system's last error, which the
    // program reads right after its own requests: it is asked between prints, never during one.
    int activeJobs(const QString& queue) const {
        http_t* http = httpConnect2(QFile::encodeName(socketPath()).constData(), 0, nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        if (!http)
            return -1;
        cups_job_t* jobs = nullptr;
        const QByteArray name = queue.toUtf8();
        const int count = cupsGetJobs2(http, &jobs, queue.isEmpty() ? nullptr : name.constData(), 0,
                                       CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(std::max(count, 0), jobs);
        httpClose(http);
        return count;
    }

    static QString tool(const QString& name) {
        QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            path =
                QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return path.isEmpty() ? name : path;
    }

    bool write(const QString& name, const QString& text) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toLocal8Bit()) < 0)
            return fail(QStringLiteral("cannot write ") + name);
        return true;
    }

    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return fail(QStringLiteral("%1 %2 failed: %3")
                            .arg(program, arguments.join(' '),
                                 QString::fromLocal8Bit(process.readAllStandardError())));
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return true;
    }

    bool fail(const QString& why) {
        m_error = why;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_error;
};

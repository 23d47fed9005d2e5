/*
 * Measures how long a plug-in takes to construct and to delete while another process holds its
 * SQLite database, against the same steps with the database free. An untimed first instance
 * creates the file; each round then runs one cycle without the holder and one beside it, and the
 * medians are compared as a ratio. Afterwards an instance made beside the held file must log that
 * it opened the library once the lock is gone, and the database and log are checked. It all runs
 * on the message thread, and TESSALY_SUPPORT_DIR must name the folder that the plug-in writes to.
 */
#include "LockedDatabase.h"

#include "ChordPeak.h"
#include "DatabaseHolder.h"
#include "HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tessaly::host
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Takes a copy, so sorting leaves the caller's list in round order for the report. An even count
// averages the middle two: 1, 2, 3 and 10 give 2.5, so a single slow round moves the result
// little. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

juce::String listOf(const std::vector<double>& values)
{
    juce::String list;
    for (const double ms : values)
        list << juce::String(ms, 1) << " ";
    return list.trim();
}

class LockedDatabaseRun
{
public:
    LockedDatabaseRun(const juce::File& file, const LockedDatabaseOptions& o)
        : pluginFile(file), options(o), watchdog(o.stageTimeoutSeconds)
    {
        if (pluginFile.hasFileExtension("vst3"))
            formats.addFormat(new juce::VST3PluginFormat());
        else
            formats.addFormat(new juce::VSTPluginFormat());
    }

    int run()
    {
        const auto started = Clock::now();
        std::printf("tessaly_host: %d instances of %s constructed and deleted beside a database another "
                    "process holds, and %d without\n",
                    options.rounds, pluginFile.getFullPathName().toRawUTF8(), options.rounds);
        watchdog.enter("locked.scan");
        juce::OwnedArray<juce::PluginDescription> types;
        formats.getFormat(0)->findAllTypesForFile(types, pluginFile.getFullPathName());
        if (!report.expect(!types.isEmpty(), "locked.scan", pluginFile.getFullPathName()))
            return finish(started);
        // A file may hold several types here; the first one is used throughout.
        description = *types[0];

        // The first instance makes the database and fills the library.
        watchdog.enter("locked.first");
        // Must be the path that the plug-in itself uses, or the existence check below ends the
        // run.
        const auto database = supportFolder().getChildFile("brenvik.db");
        {
            auto first = create();
            if (first == nullptr)
                return finish(started);
            // Gives the message loop half a second of the instance's life. The file is looked for
            // after the deletion, and none of this is timed.
            pump(500);
            first.reset();
        }
        if (!report.expect(database.existsAsFile(), "locked.database", database.getFullPathName()))
            return finish(started);

        // Each round adds one value to all four lists, with the same lifetime on both sides: round
        // 0 lives 0 ms, round 1 100 ms, round 2 400 ms, round 3 0 ms again. Alternating free and
        // held cycles lets a slow drift of the machine touch both medians alike.
        std::vector<double> healthyBuild, healthyDelete, lockedBuild, lockedDelete;
        int silent = 0;
        for (int round = 0; round < options.rounds; ++round)
        {
            // Some instances are deleted at once (as a host's scan or undo does),
            // some after the message loop ran a while (as a project closed later).
            const int lifeMs = round % 3 == 0 ? 0 : round % 3 == 1 ? 100 : 400;
            watchdog.enter("locked.healthy-" + juce::String(round));
            if (!cycle(lifeMs, healthyBuild, healthyDelete, silent))
                return finish(started);

            watchdog.enter("locked.held-" + juce::String(round));
            // Started after the free cycle and released after the held one has deleted its
            // instance, so both the construction and the deletion are timed with the holder in
            // place.
            tessaly::isolation::DatabaseHolder holder;
            juce::String error;
            if (!holder.start(database, error))
            {
                report.fail("locked.holder", error);
                return finish(started);
            }
            if (!cycle(lifeMs, lockedBuild, lockedDelete, silent))
                return finish(started);
            holder.release();
        }
        // Two instances per round are expected to sound, one free and one held: 10 rounds make 20.
        report.expect(silent == 0, "locked.play",
                      juce::String(2 * options.rounds - silent) + " of " + juce::String(2 * options.rounds) +
                          " instances played the chord at once");
        expectRatio("locked.construct", lockedBuild, healthyBuild);
        expectRatio("locked.delete", lockedDelete, healthyDelete);

        watchdog.enter("locked.opened");
        checkOpenedOnceFree(database);

        watchdog.enter("locked.check");
        pump(300);
        checkDatabase(database);
        checkLog();
        return finish(started);
    }

private:
    // Appends one construction and one deletion time and counts a silent instance. Returns false
    // when no instance could be made, which ends the run before the lists are judged.
    bool cycle(int lifeMs, std::vector<double>& build, std::vector<double>& remove, int& silent)
    {
        const auto start = Clock::now();
        auto plugin = create();
        // Stops the clock before prepareToPlay(), so the figure covers creation alone.
        build.push_back(msSince(start));
        if (plugin == nullptr)
            return false;
        plugin->prepareToPlay(sampleRate, blockSize);
        // No messages are dispatched between creation and this chord, so the instance has to sound
        // without help from the message loop, also while the database is held. Peaks outside 0.001
        // to 16 count as silent.
        const float loudest = loudestOfChord(*plugin, 16, blockSize, ChordEnd::held);
        if (loudest < 1.0e-3f || loudest > 16.0f)
            ++silent;
        if (lifeMs > 0)
            pump(lifeMs);
        plugin->releaseResources();
        // The clock starts after releaseResources() and is read before the next dispatch, so the
        // figure covers the destruction alone.
        const auto deleting = Clock::now();
        plugin.reset();
        remove.push_back(msSince(deleting));
        pump(20);
        return true;
    }

    void expectRatio(const juce::String& name, const std::vector<double>& locked,
                     const std::vector<double>& healthy)
    {
        const double lockedMs = median(locked), healthyMs = median(healthy);
        // A median of 30 ms held against 20 ms free gives 1.5. The limit is one-sided, so a held
        // case faster than the free one passes. A free median of 0 gives 0 instead of a division
        // by zero.
        const double ratio = healthyMs > 0.0 ? lockedMs / healthyMs : 0.0;
        report.expect(ratio <= options.ratioLimit, name,
                      "median " + juce::String(lockedMs, 1) + " ms beside the held database against " +
                          juce::String(healthyMs, 1) + " ms healthy, ratio " + juce::String(ratio, 2) +
                          " (limit " + juce::String(options.ratioLimit, 1) + "; held: " + listOf(locked) +
                          "; healthy: " + listOf(healthy) + ")");
    }

    // An instance made beside the held file opens its library once the lock
    // goes, while it lives (its log says so within 30 s).
    void checkOpenedOnceFree(const juce::File& database)
    {
        // Has to hold the file before the instance is made, so that the instance meets the lock at
        // its first attempt.
        tessaly::isolation::DatabaseHolder holder;
        juce::String error;
        if (!holder.start(database, error))
        {
            report.fail("locked.holder", error);
            return;
        }
        auto plugin = create();
        if (plugin == nullptr)
            return;
        pump(100);
        // Earlier instances may have logged the same line, so success means a higher count than
        // this one, not the mere presence of the text. It is taken before the release, so a quick
        // opening is not missed.
        const int before = linesContaining(openedLine);
        holder.release();
        const auto released = Clock::now();
        // Dispatches between the looks at the log, so the plug-in's messages are still delivered
        // while this waits. The reported time is therefore coarse, in steps of about 20 ms.
        while (linesContaining(openedLine) == before && msSince(released) < 30000.0)
            pump(20);
        // Counted afresh, so a line written just as the time ran out still counts.
        const bool opened = linesContaining(openedLine) > before;
        report.expect(opened, "locked.opened",
                      opened ? "the library opened " + juce::String(juce::roundToInt(msSince(released))) +
                                   " ms after the other process let go"
                             : juce::String("no \"") + openedLine + "\" in the log within 30 s");
        plugin.reset();
    }

    // Compared with the log as plain text, case included: rewording the message in the plug-in
    // makes this check time out.
    static constexpr const char* openedLine = "Database is free again; the library is open";

    static int linesContaining(const char* text)
    {
        // Reads the whole file on each call, so lines appended since the last call are seen.
        juce::StringArray lines;
        lines.addLines(supportFolder().getChildFile("Logs/Tessaly.log").loadFileAsString());
        int count = 0;
        for (const auto& line : lines)
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    // What the deletions left: a file that passes its check, with no journal
    // left to roll back.
    void checkDatabase(const juce::File& database)
    {
        sqlite3* connection = nullptr;
        juce::String result = "not opened";
        // Read-only and without the create flag: a missing file gives an error and not a new empty
        // database, and the result stays "not opened".
        if (sqlite3_open_v2(database.getFullPathName().toRawUTF8(), &connection, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK)
        {
            // Waits up to 5 s for a lock that is still held before reporting the database as busy.
            sqlite3_busy_timeout(connection, 5000);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(connection, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                result =
                    juce::String::fromUTF8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            else
                result = juce::String::fromUTF8(sqlite3_errmsg(connection));
            // Comes after the text and any error message were copied into `result`, since the
            // column text dies with the statement. Finalizing a null statement does nothing.
            sqlite3_finalize(statement);
        }
        // Also needed when opening failed, because SQLite usually hands back a connection even
        // then.
        sqlite3_close(connection);
        // SQLite names its rollback journal after the database: brenvik.db-journal. One that
        // remains after all instances are gone points to a transaction that was not finished.
        const bool journal = juce::File(database.getFullPathName() + "-journal").existsAsFile();
        report.expect(result == "ok" && !journal, "locked.integrity",
                      "integrity check: " + result + (journal ? ", a journal left beside it" : ""));
    }

    void checkLog()
    {
        const auto logFile = supportFolder().getChildFile("Logs/Tessaly.log");
        juce::StringArray lines;
        lines.addLines(logFile.loadFileAsString());
        int unreachable = 0;
        const auto bad = errorLinesOf(lines, unreachable);
        // Goes into the message for information; the check itself depends on ERROR lines and on
        // the log not being empty.
        int lockedLines = 0;
        for (const auto& line : lines)
            if (line.contains("Database is locked by another program"))
                ++lockedLines;
        report.expect(lines.size() > 0 && bad.isEmpty(), "locked.log",
                      lines.isEmpty() ? "no log at " + logFile.getFullPathName()
                      : bad.isEmpty() ? juce::String(lines.size()) + " lines, no ERROR, " +
                                            juce::String(lockedLines) + " lines saying the database is locked"
                                      : juce::String(bad.size()) + " ERROR lines, the first: " + bad[0]);
    }

    static juce::File supportFolder()
    {
        const char* supportDir = std::getenv("TESSALY_SUPPORT_DIR");
        return juce::File(juce::String::fromUTF8(supportDir != nullptr ? supportDir : ""));
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto plugin = formats.createPluginInstance(description, sampleRate, blockSize, error);
        if (plugin == nullptr)
            report.fail("locked.create", error.isNotEmpty() ? error : juce::String("(no message)"));
        return plugin;
    }

    int finish(Clock::time_point started)
    {
        // The clock helper here gives milliseconds, while the summary is given seconds.
        report.summary(msSince(started) / 1000.0);
        return report.failures() == 0 ? 0 : 1;
    }

    juce::File pluginFile;
    LockedDatabaseOptions options;
    Watchdog watchdog;
    Report report;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};
} // namespace

int runLockedDatabase(const juce::File& plugin, const LockedDatabaseOptions& options)
{
    LockedDatabaseRun run(plugin, options);
    return run.run();
}

} // namespace tessaly::host

/*
 * Tests for the activity tab and for importing and exporting the website list, run on a real
 * RootView over the fixture's model. view() builds the window on first use. showActivity()
 * switches to the tab and waits for its reloaded signal, so the overview is read only after the
 * files behind it are loaded. tally() opens the tally store beside the activity log, so a test can
 * write counts before the tab reads them. The import test writes a text file and imports it
 * through SiteListTransfer, checks the summary and its message box, then exports and parses the
 * result back. A last test calls summaryText directly.
 */
#include "GuiFixture.h"

#include "Shared/ActivityTallyStore.h"
#include "TarnwallApp/App/RootView.h"
#include "TarnwallApp/App/SiteListTransfer.h"
#include "TarnwallApp/Features/Activity/ActivityChart.h"
#include "TarnwallApp/Features/Activity/ActivityView.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The "记录" tab and the website list's import and export, on the real widgets.
class ActivityTabTest : public GuiTest
{
protected:
    // Built once per test, on the first call. It is resized and shown before the settle so that
    // checks on visibility and layout see a laid-out window.
    RootView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<RootView>(*model, prompt, passwordStore, defaults);
            m_view->resize(980, 680);
            m_view->show();
            settle();
        }
        return *m_view;
    }

    // Shows the tab and waits for its files to be read.
    ActivityView* showActivity()
    {
        auto* activity = find<ActivityView>(&view(), "activityView");
        // The spy is connected before the click. A reload that ends during the click's own settle
        // is then already counted, and the wait is skipped.
        QSignalSpy reloaded(activity, &ActivityView::reloaded);
        click(find<QPushButton>(&view(), "tabButton3"));
        // Reading may be done by the time the click's tasks have run.
        EXPECT_TRUE(reloaded.count() > 0 || reloaded.wait(5000));
        return activity;
    }

    ActivityTallyStore tally() const
    {
        // The store's file path comes from the activity log path, so the tab reads what the test
        // writes. The calendar lambda returns the fixture's calendar on each call.
        return ActivityTallyStore(ActivityTallyStore::filePathBeside(activityLogPath), [this] { return calendar; });
    }

    // Null until view() first runs. It is destroyed with the fixture.
    std::unique_ptr<RootView> m_view;
};

TEST_F(ActivityTabTest, WithNothingRecordedTheTabSaysSo)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    ActivityView* activity = showActivity();
    EXPECT_EQ(find<QPushButton>(&view(), "tabButton3")->text(), QStringLiteral("记录"));
    EXPECT_EQ(view().selectedTab(), FocusTab::activity);
    EXPECT_TRUE(activity->isVisible());
    EXPECT_TRUE(activity->isShowingEmptyState());
    // The empty-state label has no object name, so every visible label is checked for its text.
    bool saysSo = false;
    for (QLabel* label : activity->findChildren<QLabel*>())
        saysSo = saysSo || (label->isVisible() && label->text() == QStringLiteral("还没有拦截记录"));
    EXPECT_TRUE(saysSo);
    // Nothing to add or remove here.
    EXPECT_FALSE(find<QWidget>(&view(), "addSiteButton")->isVisible());
    EXPECT_FALSE(find<QWidget>(&view(), "removeSiteButton")->isVisible());
    EXPECT_FALSE(find<QWidget>(&view(), "importSitesButton")->isVisible());
}

TEST_F(ActivityTabTest, ShowsThirtyDaysTheWeeksTopAndTheLatestEntries)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    ActivityTallyStore store = tally();
    const QDateTime now = clock->now();
    // A busy day today, one page a day for a month before, an application three days ago.
    for (int i = 0; i < 2345; ++i)
        (void)store.countSite(QStringLiteral("video.example"), now);
    // Days 1 to 39 before today each get one count. Only days 1 to 29 fall in the kDays window
    // that the total below expects, so 29 of them count.
    for (int day = 1; day < 40; ++day)
        ASSERT_TRUE(store.countSite(QStringLiteral("news.example"), now.addDays(-day)));
    ASSERT_TRUE(store.countApplication(QStringLiteral("游戏"), now.addDays(-3)));
    ASSERT_TRUE(model->activityLog());
    // activityLog() hands back a const pointer, hence the cast. This record adds one more site
    // count today and is the only entry in the latest list.
    ASSERT_TRUE(const_cast<ActivityLogStore*>(model->activityLog())
                    ->record(QStringLiteral("www.video.example"), QStringLiteral("video.example"), std::nullopt, now)
                    .result());

    ActivityView* activity = showActivity();
    EXPECT_FALSE(activity->isShowingEmptyState());
    const ActivityOverview& overview = activity->overview();
    ASSERT_EQ(overview.days.size(), ActivityView::kDays);
    // The last day is today: 2345 counts from the loop plus the one from the record.
    EXPECT_EQ(overview.days.last().sites, 2346); // the record counted too
    // Index kDays-1 is today, so kDays-4 is three days ago, where the one application count was
    // written.
    EXPECT_EQ(overview.days.at(ActivityView::kDays - 4).applications, 1);
    // 2346 today, 29 single days of news.example inside the window, and 1 application.
    EXPECT_EQ(overview.total(), 2346 + 29 + 1);
    EXPECT_EQ(find<ActivityChart>(activity, "activityChart")->days().size(), ActivityView::kDays);
    // The chart's top is rounded up above the busiest day: 2346 gives 4000.
    EXPECT_EQ(ActivityChart::scaleTop(2346), 4000);

    auto* top = find<QListWidget>(activity, "activityTopList");
    ASSERT_GE(top->count(), 3);
    EXPECT_EQ(top->item(0)->text(), QStringLiteral("video.example  2,346 次"));
    // Only the six days before today fall in the week with today, so news.example shows 6.
    EXPECT_EQ(top->item(1)->text(), QStringLiteral("news.example  6 次"));
    EXPECT_EQ(top->item(2)->text(), QStringLiteral("游戏  1 次（应用）"));
    auto* latest = find<QListWidget>(activity, "activityLatestList");
    ASSERT_EQ(latest->count(), 1);
    // The entry shows the fixture clock's time and the host that was recorded, not the tally
    // counts.
    EXPECT_EQ(latest->item(0)->text(), QStringLiteral("3/2 10:00  拦截了 www.video.example"));
}

TEST_F(ActivityTabTest, ImportAddsInOneEditAndSummarisesAndExportReadsBack)
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    loadedWith(snapshot);
    const QString existing = model->sites().first().domain;
    const QString path = folder.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines are a comment, the existing domain, a new domain, a hosts-style line, a repeat of
    // the new domain, text with spaces, and symbols. That gives 2 added, 2 present (the existing
    // domain and the repeat) and 2 refused.
    file.write("# mine\n" + existing.toUtf8() + "\nnew-one.example\n0.0.0.0 new-two.example\nnew-one.example\n"
               "bad line here\n!!!\n");
    file.close();
    const int before = int(model->sites().size());
    // The list tab is the default, so the import button is shown there.
    EXPECT_TRUE(find<QWidget>(&view(), "importSitesButton")->isVisible());

    SiteListTransfer& transfer = view().siteListTransfer();
    QSignalSpy imported(&transfer, &SiteListTransfer::imported);
    transfer.importFile(path);
    // The import ends with the imported signal rather than on return, so the test waits for it.
    ASSERT_TRUE(imported.wait(5000));
    // The summary is the signal's first argument.
    const auto summary = imported.first().first().value<SiteListTransfer::Summary>();
    EXPECT_EQ(summary.added, 2);
    EXPECT_EQ(summary.present, 2);
    EXPECT_EQ(summary.refused, 2);
    // The two new domains reach the model after the refusals and the present lines are skipped.
    EXPECT_EQ(model->sites().size(), before + 2);
    ASSERT_NE(transfer.summaryBox(), nullptr);
    // Line numbers count from one and include the comment line, so the refused lines are the 6th
    // and 7th.
    EXPECT_EQ(transfer.summaryBox()->text(),
              QStringLiteral("添加了 2 个网站，2 个已在列表中，2 行未能识别。\n第 6 行「bad line here」：一行只能写一个网站\n"
                             "第 7 行「!!!」：不是有效的网站"));
    transfer.summaryBox()->close();

    const QString exported = folder.filePath(QStringLiteral("out.txt"));
    // Export writes the model's list. Parsing it back must give the same domains in the model's
    // order.
    ASSERT_TRUE(transfer.exportTo(exported));
    QFile back(exported);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    QStringList domains;
    for (const BlockedSite& site : model->sites())
        domains.append(site.domain);
    EXPECT_EQ(SiteListText::parse(back.readAll()).domains, domains);
}

TEST(ImportSummaryTest, ShowsARefusedLineAsItIsEvenWithPercentSigns)
{
    // A line of the file is text to show, never a template: "%2" in it must not take the reason.
    SiteListTransfer::Summary summary;
    summary.refused = 2;
    // The line texts hold %1, %2 and %3. If the reason were put in with a chained arg after the
    // line text, it would replace them. The expected text shows each line unchanged.
    summary.firstRefusals = {SiteListText::Refusal{3, QStringLiteral("a%2b %1 %3"), QStringLiteral("不是有效的网站")},
                             SiteListText::Refusal{4, QStringLiteral("100%"), QStringLiteral("不是有效的网站")}};
    EXPECT_EQ(SiteListTransfer::summaryText(summary),
              QStringLiteral("添加了 0 个网站，0 个已在列表中，2 行未能识别。\n"
                             "第 3 行「a%2b %1 %3」：不是有效的网站\n"
                             "第 4 行「100%」：不是有效的网站"));
}

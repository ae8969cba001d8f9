// Shows the window with a demo search's rows and status texts and saves a
// picture of it, for the docs: lanyi-window-preview OUT.png [KEYWORD]
// (UTF-8; "led" when not given; the region is the demo's first province).
#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <cstdio>

#include "demo/demo_directory.h"
#include "demo/demo_words.h"
#include "harvest/result_list.h"
#include "harvest/status_texts.h"
#include "qt/chinese_qt_texts.h"
#include "qt/main_window.h"
#include "qt/qt_window.h"
#include "text/code_page.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    lanyi::install_chinese_qt_texts(app);
    // QApplication removes the Qt options it recognizes from argc and argv, so the count is
    // checked after it is built and sees only OUT.png and the optional keyword; a wrong count
    // exits with 2.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: lanyi-window-preview OUT.png [KEYWORD]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const lanyi::GbkText keyword = lanyi::utf8_to_gbk(argc == 3 ? argv[2] : "led");
    const lanyi::GbkText region = lanyi::demo_words().provinces.front();

    constexpr int kShown = 6;
    const lanyi::DemoDirectory directory(1, 356);
    lanyi::ResultList list;
    // Rows come from the directory's first result page for the keyword and region, stopping once
    // six rows are in the list.
    for (const lanyi::DemoCompany& company : directory.page(keyword, region, 1)) {
        if (list.row_count() == kShown) break;
        const int count = list.append_company(company.id, company.name);
        const lanyi::DemoContacts& c = company.stored;
        const lanyi::GbkText* cells[] = {&c.contact, &c.mobile, &c.telephone, &c.fax, &c.email, &c.qq, &c.address};
        // append_company returns the row count, so count - 1 is the new row; the seven fields fill
        // the seven columns from kColContact on, in the array's order.
        for (int i = 0; i < 7; ++i) list.set_cell(count - 1, lanyi::kColContact + i, *cells[i]);
    }
    lanyi::QtWindow window(&list);
    lanyi::StatusFigures figures;
    figures.inputs.keyword = keyword;
    figures.inputs.region = region;
    figures.counters.pages = directory.page_count();
    figures.counters.total = directory.company_count();
    // Fixed figures that agree: 3 filtered plus 117 valid make the 120 processed.
    figures.counters.processed = 120;
    figures.counters.filtered = 3;
    figures.counters.valid = 117;
    figures.state = lanyi::HarvestState::Running;
    const auto texts = lanyi::status_texts(figures);
    // Each text goes to the StatusPart whose value is its index, so status_texts must return them
    // in the enum's order.
    for (std::size_t part = 0; part < texts.size(); ++part)
        window.set_status_part(static_cast<lanyi::StatusPart>(part), texts[part]);
    window.set_status_part(lanyi::StatusPart::Elapsed, lanyi::elapsed_text(12370));
    window.set_edit_text(lanyi::EditBox::Keyword, keyword);
    window.set_edit_text(lanyi::EditBox::Region, region);
    window.set_button_enabled(lanyi::Button::StartCompanies, false);
    window.set_button_enabled(lanyi::Button::StartContacts, false);
    window.show();

    // The delays give the shown window time to take focus and paint the selected third row (index
    // 2) before grab() copies it; the program exits with 0 when the picture is written and 1 when
    // it is not.
    QTimer::singleShot(800, [&] {
        QTableView* view = window.widget()->list_view();
        window.widget()->activateWindow();
        view->setFocus();
        view->selectRow(2);
        QTimer::singleShot(300, [&] {
            const bool saved = window.widget()->grab().save(out);
            if (!saved) std::fprintf(stderr, "lanyi-window-preview: cannot write %s\n", argv[1]);
            app.exit(saved ? 0 : 1);
        });
    });
    return app.exec();
}

/*
 * Checks the in-process page fetcher against the page builders it serves from. Each kind of URL
 * must come back as the body its builder makes, and refused requests must fail and be counted the
 * way an HTTP fetcher's would. The fetcher owns its directory, and the test reads it back through
 * directory(), so the expected bodies are built from the same data.
 */
#include "demo/demo_fetcher.h"

#include <gtest/gtest.h>

#include <string>

#include "demo/demo_pages.h"

namespace lanyi {
namespace {

const std::string kSearch = "http://search.lanyi.test/?w=led&mc=enterprise&z=%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1";

// Builds a request with only the URL set, so the verb and every other field keep their defaults.
FetchRequest get(const std::string& url) {
    FetchRequest request;
    request.url = GbkText(url);
    return request;
}

TEST(DemoPageFetcher, AnswersWhatTheSiteServesForEachUrl) {
    DemoPageFetcher fetcher(DemoDirectory(7, 45));
    const DemoDirectory& directory = fetcher.directory();
    const GbkText keyword("led"), region = gbk("广东省");
    // The first company on page 2 supplies a real id for the shop-page case.
    const DemoCompany company = directory.page(keyword, region, 2).front();
    struct {
        std::string url;
        std::string body;
    } cases[] = {
        {kSearch, demo_search_answer(directory, keyword, region)},
        {"http://search.lanyi.test/?w=led&mc=enterprise&ee=3&z=%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1",
         demo_first_answer(directory, keyword, region, 3)},
        {"http://Search.Lanyi.Test:80/?w=led&mc=enterprise&ee=2&z=%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1&af=3",
         demo_second_answer(directory, keyword, region, 2)},
        {"http://" + company.id.str() + ".shop.lanyi.test/shop/company.html",
         demo_company_page(directory.company_page(company.id))},
        {"http://nobody0.shop.lanyi.test/shop/company.html", demo_not_found_page()},
        {"http://search.lanyi.test/elsewhere", demo_not_found_page()},
        {"http://search.lanyi.test/", demo_home_page()},
    };
    // The mixed-case host with an explicit :80 must route like the plain host. An unknown company
    // id and an unknown path both get the not-found page, not a failed fetch.
    for (const auto& c : cases) EXPECT_EQ(fetcher.fetch(get(c.url)).body.view(), c.body) << c.url;

    FetchRequest with_headers = get(kSearch);
    // A lowercase "post" verb is still answered, with the same body as the GET.
    with_headers.verb = GbkText("post");
    with_headers.want_raw_headers = true;
    const FetchResult result = fetcher.fetch(with_headers);
    EXPECT_EQ(result.body.view(), cases[0].body);
    const std::string_view headers = result.raw_headers.view();
    EXPECT_EQ(headers.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    EXPECT_NE(headers.find("Content-Length: " + std::to_string(cases[0].body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
    // The seven table URLs plus the POST make eight requests, and none of them failed.
    EXPECT_EQ(fetcher.stats().requests, 8);
    EXPECT_EQ(fetcher.stats().failed, 0);
}

TEST(DemoPageFetcher, FailsWhereAnHttpFetcherWould) {
    DemoPageFetcher fetcher(DemoDirectory(1, 20));
    FetchRequest put = get(kSearch);
    put.verb = GbkText("PUT");
    EXPECT_TRUE(fetcher.fetch(put).body.empty());
    EXPECT_TRUE(fetcher.fetch(get("http://bad host/")).body.empty());
    EXPECT_FALSE(fetcher.fetch(get(kSearch)).body.empty());
    fetcher.abort();
    EXPECT_TRUE(fetcher.fetch(get(kSearch)).body.empty());
    // Every call counts as a request, even the one after abort. The PUT, the host containing a
    // space and the fetch after abort are the three failures, and none of them was retried.
    EXPECT_EQ(fetcher.stats().requests, 4);
    EXPECT_EQ(fetcher.stats().failed, 3);
    EXPECT_EQ(fetcher.stats().retried, 0);
}

}  // namespace
}  // namespace lanyi

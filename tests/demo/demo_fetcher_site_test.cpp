// The in-process demo pages against the demo site on the wire: the same
// bytes for every kind of page a harvest asks for.
#include <gtest/gtest.h>

#include <string>

#include "demo/demo_fetcher.h"
#include "demo/demo_site.h"
#include "fetch/http_fetcher.h"

namespace lanyi {
namespace {

TEST(DemoPageFetcher, SameBodiesAsTheSiteThroughTheHttpFetcher) {
    DemoSiteOptions options;
    options.seed = 11;
    options.companies = 65;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    HttpFetcher http;
    http.set_default_proxy("127.0.0.1:" + std::to_string(site.port()));
    DemoPageFetcher pages(DemoDirectory(options.seed, options.companies));

    const std::string query = "/?w=led&mc=enterprise&z=%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1";
    std::vector<std::string> urls = {"http://search.lanyi.test" + query, "http://search.lanyi.test/nothing"};
    for (int p = 1; p <= 5; ++p) {
        const std::string page = "http://search.lanyi.test/?w=led&mc=enterprise&ee=" + std::to_string(p) +
                                 "&z=%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1";
        urls.push_back(page);
        urls.push_back(page + "&af=3");
    }
    for (const DemoCompany& company : site.directory().page(GbkText("led"), gbk("广东省"), 1))
        urls.push_back("http://" + company.id.str() + ".shop.lanyi.test/shop/company.html");
    for (const std::string& url : urls) {
        FetchRequest request;
        request.url = GbkText(url);
        request.timeout_seconds = 30;
        const FetchResult wire = http.fetch(request);
        ASSERT_FALSE(wire.body.empty()) << url;
        EXPECT_EQ(pages.fetch(request).body.view(), wire.body.view()) << url;
    }
    http.abort();
}

}  // namespace
}  // namespace lanyi

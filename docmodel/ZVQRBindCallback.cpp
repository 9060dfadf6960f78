#include "docmodel/ZVQRBindCallback.h"

#include <mutex>
#include <set>

namespace {

// The sites owners were given; a work has one, so the set stays small. Never destroyed:
// owners of static lifetime may read theirs at exit.
struct SiteSet {
    std::mutex lock;
    std::set<std::string> sites;
};

SiteSet& Sites()
{
    static SiteSet* sites = new SiteSet;
    return *sites;
}

}  // namespace

const std::string& CZVQRDownloadOwner::GetDownloadSite() const
{
    static const std::string* const none = new std::string;
    return m_pDownloadSite ? *m_pDownloadSite : *none;
}

void CZVQRDownloadOwner::SetDownloadSite(const std::string& site)
{
    if (site.empty()) {
        m_pDownloadSite = nullptr;
        return;
    }
    SiteSet& set = Sites();
    std::lock_guard<std::mutex> hold(set.lock);
    m_pDownloadSite = &*set.sites.insert(site).first;
}

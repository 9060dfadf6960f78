#include "player/PicDecoder.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/picture/plexcept.h"
#include "player/PLStreamSource.h"
#include "player/ZVOCXPlayerCtrl.h"

PLAnyPicDecoder& GetPicDecoder()
{
    static PLAnyPicDecoder decoder;
    return decoder;
}

void PLPicDecoder::MakeBmpFromStream(IStream* stream, const char* name, PLBmp* bmp, int bitsWanted,
                                     PLIProgressNotification* progressSink)
{
    // 1, 2. A stream source of our own, opened on the stream. A source that could not be
    // opened is never decoded from.
    auto source = std::make_unique<PLStreamSource>(progressSink);
    if (source->Open(stream, name) != 0) {
        bmp->Empty();
        throw PLTextException(PL_ERRNO_MEMORY, "the picture stream cannot be read");
    }
    // 3. The decoder takes the source, makes the bitmap and, closing, deletes the source.
    // 4. On the kit's error the decoder is closed before the error passes on.
    try {
        Open(source.release());
        MakeBmp(bmp, bitsWanted);
    } catch (...) {
        if (GetDataSource()) Close();
        bmp->Empty();
        throw;
    }
    Close();
    // 5. The caller's reference to the stream stays the caller's: every caller releases it
    // after the call.
}

void CZVOCXPlayerCtrl::SetPictureBudget(long long bytes)
{
    m_nPictureBudgetBytes = bytes;
    const bool active = GetPicDecoder().GetBudget() == m_pictureBudget;
    m_pictureBudget = std::make_shared<PLPictureBudget>(bytes);
    m_downloadGate = GateOn(m_pictureBudget, GetWorkDownloadSite());
    if (!active) return;
    GetPicDecoder().SetBudget(m_pictureBudget);
    PLPictureBudget::SetCurrent(m_pictureBudget);
}

std::shared_ptr<zvnet::DownloadGate> CZVOCXPlayerCtrl::GateOn(const std::shared_ptr<PLPictureBudget>& budget,
                                                              const std::string& reach)
{
    return std::make_shared<zvnet::DownloadGate>(reach, [budget](uint64_t bytes) -> std::shared_ptr<void> {
        if (bytes > static_cast<uint64_t>(std::numeric_limits<long long>::max())) return nullptr;
        return PLPictureBudget::Take(budget, static_cast<long long>(bytes), 0);
    });
}

std::shared_ptr<PLDIBSection> CZVOCXPlayerCtrl::DecodeMaterialPicture(const CString& path, IStream* stream)
{
    const auto shown = m_materialPictures.find(path);
    if (shown != m_materialPictures.end()) {
        if (std::shared_ptr<PLDIBSection> picture = shown->second.lock()) return picture;
        m_materialPictures.erase(shown);
    }
    if (!stream) return nullptr;
    auto picture = std::make_shared<PLDIBSection>();
    PLAnyPicDecoder& decoder = GetPicDecoder();
    decoder.SetBudget(m_pictureBudget);
    try {
        decoder.MakeBmpFromStream(stream, path, picture.get(), 32, nullptr);
    } catch (...) {
        return nullptr;
    }
    if (picture->IsEmpty()) return nullptr;
    if (!path.IsEmpty()) {
        // Pictures no object shows any more are forgotten when the list has doubled since
        // the last look, so that a page of many pictures is not swept once per picture.
        if (m_materialPictures.size() >= 2 * m_nMaterialPicturesSwept) {
            for (auto it = m_materialPictures.begin(); it != m_materialPictures.end();)
                it = it->second.expired() ? m_materialPictures.erase(it) : std::next(it);
            m_nMaterialPicturesSwept = std::max<size_t>(m_materialPictures.size(), 16);
        }
        m_materialPictures[path] = picture;
    }
    return picture;
}

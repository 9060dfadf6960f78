// The conversion job: one old work (".zvn") to an XML work (".XZV") and a new material
// library, the old work's own library, or a stand-alone old library (".zvb"); it writes
// a report beside the new file and posts its progress to the dialog.
#pragma once

#include <cstdio>
#include <vector>

#include "converter/MaterialBase.h"
#include "converter/OldMaterialBase.h"
#include "converter/XMLWorkDocument.h"
#include "converter/ZVDSceneDocument.h"

namespace conv {

#define WM_CONVERT_PROGRESS (0x0400 + 2)
#define WM_CONVERT_DONE (0x0400 + 3)

enum ConvertResult { kConvertDone = 0, kConvertStopped = 1, kConvertNoDocument = 2, kConvertNoOldWork = 3 };

struct tagConvertParam {
    CString OldPath;
    CString NewPath;
    int ConvertWork = 1;
    int ConvertLibrary = 1;
    HWND Window = nullptr;
    HANDLE StopEvent = nullptr;
};

// The dialog's block, filled before each job.
tagConvertParam& TheConvertParam();

// The worker thread's routine; its argument is the parameter block.
DWORD ConvertThreadProc(LPVOID pParam);

// The report path: the new path less ".XZV" or ".zvb", then "_report.log".
CString ReportPathFor(const CString& newPath);
// The new library beside a new work: D:\w\a.XZV gives D:\w\_a.zvb.
CString LibraryPathFor(const CString& newPath);

class CConverter {
public:
    CConverter() = default;
    ~CConverter();
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    int Run(const tagConvertParam& param);
    void WriteResult(int code);
    int OpenOldWork();
    int ConvertPages();
    int ConvertLibraryFile();
    int ConvertOwnLibrary(const CString& oldWorkFolder);
    int ConvertLibraryStorage(const CString& path, IStorage* pTarget, float share);
    int CopyMaterial(const CString& itemPath, IStorage* pTarget);

    CString m_strOldPath;
    CString m_strNewPath;
    CString m_strOldLibraryPath;
    CString m_strNewLibraryPath;
    HWND m_hWnd = nullptr;
    CXMLWorkDocument* m_pWorkDocument = nullptr;
    COldMaterialBase* m_pOldLibrary = nullptr;
    CMaterialBase* m_pNewLibrary = nullptr;
    CProjectInfo* m_pProjectInfo = nullptr;
    IStorage* m_pRootStorage = nullptr;
    // The old work could only be opened for reading (a CD-ROM, a read-only file).
    bool m_bRootReadOnly = false;
    int m_nPercent = 0;
    CString m_strReport;
    int m_nErrorCount = 0;
    std::FILE* m_pReportFile = nullptr;
    HANDLE m_hStopEvent = nullptr;

private:
    // Ends the job: the result line when asked, the report closed, the done message posted.
    int Finish(int result, bool writeResultLine);
    void Report(const char* fmt, ...);
    // Posts text, then tail, with the percent to the dialog, which frees the copy.
    void PostProgress(const CString& text, const CString& tail = CString());
    bool StopRequested() const;
    void DeleteWorkDocument();
    // Drops the new library uncommitted; a file this job created goes with it.
    void DiscardNewLibrary();
    void CloseReport();
    void SplitPathAnimation(CZVDSceneDocument& page, CZVDObjData& obj, int& pathNo);
    int ConvertKinds(const char* failedStorageLine);
};

}  // namespace conv

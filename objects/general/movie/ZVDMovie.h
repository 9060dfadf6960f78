// CZVDMovie: the data of a movie object, which plays its materials (video clips) one at a
// time on the page: a time range of the default clip, a number of runs, all clips in turn.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D627020D-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDMovie;

class CZVDMovie : public CZVDObjData {
public:
    CZVDMovie();
    ~CZVDMovie() override;

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    // A packed time (hours, minutes, seconds, hundredths from the top byte down) in 100 ns.
    static LONGLONG PackedTimeTo100ns(UINT packed);

    UINT MovieStartTime;
    UINT MovieEndTime;  // below 0.3 s: the end of the clip
    UINT Loop;          // runs; 0 endless
    BOOL CycAll;        // the object takes the video's natural size
    BOOL PlayOn;        // the file's "StartTime": go on with the next clip at the end of one
    BOOL EndThenExit;
};

// Enters "Zaventa.Movie" into the type registry; the entries filled.
int ZVDRegisterMovieTypes();

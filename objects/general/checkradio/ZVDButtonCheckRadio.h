// The data of check buttons and radio buttons: a caption in its own character format
// with a box or circle in front, and a checked state. Radios with one group number form a
// set of which at most one is checked.
#pragma once

#include "docmodel/ZVDObjData.h"
#include "platform/win/charformat.h"

// {D6270203-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDButtonCheck;
// {D6270204-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDButtonRadio;

// Icon resources of the module: the check button's box and the radio button's circle.
#define IDI_ZV_CHECK_ON 203
#define IDI_ZV_CHECK_OFF 204
#define IDI_ZV_RADIO_OFF 205
#define IDI_ZV_RADIO_ON 206

// What both kinds keep besides the common header.
class CZVDChoiceButton : public CZVDObjData {
public:
    ~CZVDChoiceButton() override;

    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;

    // Caption character format: 12-point "宋体", GB2312 character set, automatic background.
    static CHARFORMAT2 DefaultCharFormat();

    CHARFORMAT2 CharFormat;
    UINT Style;   // kept for the editor; playing ignores it
    int Checked;  // non-zero shows checked

protected:
    CZVDChoiceButton(const char* caption, const char* typeName, REFCLSID clsid);
    // The kind's own keys after the common ones, in file order; Value and ShowGroupValue
    // for radios. Loading when ar loads, else storing.
    virtual void SerializeOwnKeys(CXMLArchive& ar, bool loading);
    void SerializeKeys(CXMLArchive& ar, bool loading);

private:
    const char* m_pszTypeName;
    CLSID m_clsid;
};

class CZVDButtonCheck : public CZVDChoiceButton {
public:
    // Caption and name "复选按钮".
    CZVDButtonCheck();

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();
};

class CZVDButtonRadio : public CZVDChoiceButton {
public:
    // Caption and name "单选按钮".
    CZVDButtonRadio();

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT Value;          // the radio's value within its set
    int ShowGroupValue;  // kept for the editor; playing ignores it

protected:
    void SerializeOwnKeys(CXMLArchive& ar, bool loading) override;
};

// Enters the module's four box and circle icons and the create functions of
// "Zaventa.CheckButton" and "Zaventa.RadioButton" into the type registry; the entries filled.
int ZVDRegisterCheckRadioTypes();
// The four icons as module resources (once; later calls do nothing).
void ZVDRegisterCheckRadioIcons();

#pragma once

#include <string_view>

namespace kalvo {

// The first word of each error-log line: the operation that failed, under the name the log has
// always used (the README's glossary maps each to the functions that write it). A prefix
// written without a blank is followed by its text directly, as the log's lines always were.

inline constexpr std::string_view kLogSacCheck =
    "TestSacOrNot ";  ///< classifySacFile, inspectSacFile
inline constexpr std::string_view kLogSacRead = "ReadFullSACFile ";  ///< readWholeSacFile
/// convertByteOrder, convertInPlace
inline constexpr std::string_view kLogByteOrder = "Convert_I2M_or_M2I ";
inline constexpr std::string_view kLogCalendar = "JULIEN ";                   ///< convertJulianDay
inline constexpr std::string_view kLogMax = "MaxOfArray ";                    ///< maxOfSamples
inline constexpr std::string_view kLogMin = "MinOfArray ";                    ///< minOfSamples
inline constexpr std::string_view kLogMeanVariance = "MeanValueAndVarians ";  ///< meanAndVariance
inline constexpr std::string_view kLogRemoveLine = "Remove_DC ";              ///< removeLine
inline constexpr std::string_view kLogPlot = "PlotWaveFormDataArray ";        ///< plotTrace
inline constexpr std::string_view kLogScan = "BuiltFileListGrid ";            ///< scanFolder
inline constexpr std::string_view kLogLoad = "ReadIntoMEM ";                  ///< loadTraces
inline constexpr std::string_view kLogTimeAxis = "AdjustBeginningTimeN";      ///< placeOnTimeAxis
inline constexpr std::string_view kLogRemoveRows = "UnloadPlots";             ///< removeRows
inline constexpr std::string_view kLogReset =
    "ResetCurrentTrace";  ///< resetCurrentTrace, resetAllTraces
inline constexpr std::string_view kLogCut = "saveCorpedData ";        ///< cutRange
inline constexpr std::string_view kLogConvert = "Convert ";           ///< convertTraces
inline constexpr std::string_view kLogMerge = "MergeFiles ";          ///< mergeTraces
inline constexpr std::string_view kLogHeaderSave = "SaveSACHeader ";  ///< saveHeader
/// saveMarkers, followed by a blank.
inline constexpr std::string_view kLogSavePicks = "SavePicks";

// The window's event handlers (ui), each written with its blank by `guarded`.
inline constexpr std::string_view kLogZoomButton = "CmPicZOOM_Click ";    ///< pressZoomButton
inline constexpr std::string_view kLogSelectionPress = "Pic_MouseDown ";  ///< selectionMousePressed
inline constexpr std::string_view kLogSelectionMove = "Pic_MouseMove ";   ///< selectionMouseMoved
inline constexpr std::string_view kLogSelectionRelease =
    "Pic_MouseUp ";                                                     ///< selectionMouseReleased
inline constexpr std::string_view kLogFileCheck = "ChkFiles_MouseUp ";  ///< fileCheckReleased
inline constexpr std::string_view kLogTraceToggle = "ChkSTN_MouseUp ";  ///< traceToggleReleased
inline constexpr std::string_view kLogStationLabel = "LblSTN_Click ";   ///< stationLabelClicked
inline constexpr std::string_view kLogSelectTrace = "SelectTrace ";     ///< selectTraceRow
inline constexpr std::string_view kLogSelectionTyped = "TxtCut_Change ";  ///< cutTextTyped
inline constexpr std::string_view kLogWindowResize = "Form_Resize ";      ///< windowResized
inline constexpr std::string_view kLogViewportResize =
    "TraceViewport_Resize ";  ///< traceViewportResized

// The miniSEED reader, the processing and the window's other actions.
inline constexpr std::string_view kLogReadMseed = "ReadMiniSEED ";  ///< readMseedFile
inline constexpr std::string_view kLogProcessTraces =
    "ProcessTraces ";  ///< showProcessedTrace, the processing control
inline constexpr std::string_view kLogExportPicture = "ExportPicture ";  ///< File > Export Picture
inline constexpr std::string_view kLogTimeAxisForm = "TimeAxis ";        ///< the time axis option
inline constexpr std::string_view kLogPointerInfo = "PointerInfo ";      ///< the pointer's readout
inline constexpr std::string_view kLogFolderChange = "FolderChange ";    ///< changeFolder
inline constexpr std::string_view kLogPickKey = "PickKey ";              ///< a pick key pressed
inline constexpr std::string_view kLogSavePicksAs = "SavePicksAs ";      ///< File > Save Picks As

}  // namespace kalvo

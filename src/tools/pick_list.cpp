/*
 * Flattens trace markers into rows and rows into CSV text. tracePickRows joins the pickRows of
 * each trace in order; writePicksCsv turns rows into lines through picksCsvLines and writes them
 * out. Rows keep the seconds as a number and the label and time as optionals, so the decimal point
 * and the empty cells are settled when the lines are made.
 */
#include "tools/pick_list.h"

#include <charconv>

#include "sac/file_layer.h"
#include "signal/calendar.h"
#include "trace/trace_record.h"

namespace kalvo {

namespace {

std::string csvCell(const std::string& text, char separator) {
    // Text without special characters passes unchanged; otherwise it is wrapped and inner quotes
    // are doubled, so a"b becomes "a""b".
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::vector<PickRow> pickRows(const std::string& path, const SacHeader& header,
                              const std::vector<TraceMarker>& markers, ErrorReport& errors) {
    std::vector<PickRow> rows;
    const TraceMeta meta = sacTraceMeta(header);
    for (const TraceMarker& marker : markers) {
        PickRow row;
        row.path = path;
        row.network = meta.network;
        row.station = meta.station;
        row.location = meta.location;
        row.channel = meta.channel;
        row.field = marker.definition().name;
        row.label = marker.label;
        // A marker without an absolute time still gets its row, with the time left unset.
        row.time = isoTimeAfterReference(header, marker.seconds, errors);
        row.seconds = marker.seconds;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string markerSecondsText(double seconds) {
    char buffer[32];
    // The cast to float matters: as a double, a stored 12.345 would print further digits of its
    // binary value, 12.34500026 and so on. to_chars adds no terminator, so the end comes from
    // result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(seconds));
    return std::string(buffer, result.ptr);
}

std::vector<std::string> picksCsvLines(const std::vector<PickRow>& rows,
                                       std::string_view decimalPoint) {
    // A decimal comma would collide with a comma separator: 12.345 becomes 12,345 and stays one
    // unquoted cell between semicolons.
    const char separator = decimalPoint == "," ? ';' : ',';
    const std::string sep(1, separator);
    std::vector<std::string> lines;
    lines.push_back("file" + sep + "network" + sep + "station" + sep + "location" + sep +
                    "channel" + sep + "field" + sep + "label" + sep + "time" + sep + "seconds");
    for (const PickRow& row : rows) {
        std::string seconds = markerSecondsText(row.seconds);
        // Whole numbers have no point to replace.
        if (const auto point = seconds.find('.'); point != std::string::npos)
            seconds.replace(point, 1, decimalPoint);
        std::string line;
        for (const std::string* cell :
             {&row.path, &row.network, &row.station, &row.location, &row.channel, &row.field})
            line += csvCell(*cell, separator) + sep;
        line += csvCell(row.label.value_or(""), separator) + sep;
        // The time goes in unquoted, since a form like 2024-04-09T10:04:12.345 holds neither a
        // separator nor a quote.
        line += row.time.value_or("") + sep + csvCell(seconds, separator);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<PickRow> tracePickRows(const std::vector<TraceRecord>& traces, ErrorReport& errors) {
    std::vector<PickRow> rows;
    for (const TraceRecord& trace : traces) {
        std::vector<PickRow> more = pickRows(trace.path, trace.sac, trace.markers, errors);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

void writePicksCsv(const std::string& path, const std::vector<PickRow>& rows,
                   std::string_view decimalPoint) {
    const std::vector<std::string> lines = picksCsvLines(rows, decimalPoint);
    writeOutputFile(path, OutputKind::Text, [&](BinaryFile& out) { writeTextLines(out, lines); });
}

}  // namespace kalvo

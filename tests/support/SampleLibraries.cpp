/*
 * Builds three libraries with buildQlb and one plain text file, and writes them into a directory
 * that must already exist, since writeFile creates only files. A failed write throws and leaves
 * the files written before it.
 */
#include "tests/support/SampleLibraries.h"

#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {

void writeSampleLibraries(const std::filesystem::path& directory) {
    writeFile(directory / "GRAPHICS.QLB",
              buildQlb(symbols({"DRAWBOX", "DrawLine", "FillRect", "SetPalette", "__chkstk",
                                "B$GRPH", "ScrollWindow", "PutSprite"}),
                       symbols({"SCORES", "PALETTE", "$HEAP", "b$fpinit"})));
    writeFile(directory / "KEYBOARD.QLB",
              buildQlb(symbols({"ReadKeys", "FlushKeys", "KeyWaiting", "__astart"}),
                       symbols({"KEYBUF"})));
    // Longer symbol names, the names stored before the header, and one name
    // too long for the listing, which shows it empty.
    QlbOptions options;
    // Moves the header to (2 + 20) * 16 + 16 = 368, which leaves 344 bytes before it; the names
    // take 197 with their closing zeros, too many for the 40 bytes of the default place.
    options.entrySegment = 20;
    options.names = NamePlace::BeforeHeader;
    writeFile(directory / "Statistics Toolkit.qlb",
              buildQlb(symbols({"StandardDeviationOfSample", "ArithmeticMeanOfTable",
                                "LinearRegressionSlopeAndIntercept",
                                "ChiSquareGoodnessOfFitForObservedCounts",
                                "CorrelationCoefficientOfPearsonBetweenTwo"}),
                       symbols({"LastComputedVariance", "SampleCount"}), options));
    writeFile(directory / "NOTALIB.QLB",
              "This file only has the name of a Quick Library.\r\n");
}

}  // namespace tarsen::fixtures

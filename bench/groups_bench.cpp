// Grouped layout benchmark: a template with two group levels (10 regions of
// 100 cities each, about 1,000 groups), four aggregates in the group footers
// and two in the page footer, over N rows of 10 fields. Runs the engine to its
// ending event and prints the time to the first page, the total time, the
// pages made, pages per second and the peak resident memory.
//
//   bench_groups              N = 10,000 and 100,000 (three runs each)
//   bench_groups 50000        one run of N rows

#include "support/layoutbench.h"

#include <QString>

namespace {

const char* const kTemplate = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<Report PageStart="1">
  <VXPaper PaperSize="9" Orientation="1" MarginLeft="1" MarginRight="1" MarginTop="1" MarginBottom="1"/>
  <Sections>
    <Detail Name="Detail" Height="300">
      <Os>
        <O Left="0" Top="0" Width="1000" Height="300" Calculated="1" Text="id" Name="d1"/>
        <O Left="1000" Top="0" Width="1000" Height="300" Calculated="1" Text="Region" Name="d2"/>
        <O Left="2000" Top="0" Width="1000" Height="300" Calculated="1" Text="City" Name="d3"/>
        <O Left="3000" Top="0" Width="1000" Height="300" Calculated="1" Text="amount" Name="d4"/>
        <O Left="4000" Top="0" Width="1000" Height="300" Calculated="1" Text="qty" Name="d5"/>
        <O Left="5000" Top="0" Width="1000" Height="300" Calculated="1" Text="price * qty" Name="d6"/>
      </Os>
    </Detail>
    <ReportHeader Name="ReportHeader" Height="0"/>
    <ReportFooter Name="ReportFooter" Height="0"/>
    <PageHeader Name="PageHeader" Height="0"/>
    <PageFooter Name="PageFooter" Height="300">
      <Os>
        <O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Sum(amount)" Name="p1"/>
        <O Left="3000" Top="0" Width="3000" Height="300" Calculated="1" Text="Max(qty)" Name="p2"/>
      </Os>
    </PageFooter>
  </Sections>
  <Groups>
    <Group GroupBy="Region" Sort="1">
      <SectionHeader Name="RegionHeader" Height="300">
        <Os><O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Region" Name="h1"/></Os>
      </SectionHeader>
      <SectionFooter Name="RegionFooter" Height="300">
        <Os>
          <O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Sum(amount)" Name="f1"/>
          <O Left="3000" Top="0" Width="3000" Height="300" Calculated="1" Text="Count(id)" Name="f2"/>
        </Os>
      </SectionFooter>
    </Group>
    <Group GroupBy="City" Sort="1">
      <SectionHeader Name="CityHeader" Height="300">
        <Os><O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="City" Name="h2"/></Os>
      </SectionHeader>
      <SectionFooter Name="CityFooter" Height="300">
        <Os>
          <O Left="0" Top="0" Width="3000" Height="300" Calculated="1" Text="Sum(amount)" Name="f3"/>
          <O Left="3000" Top="0" Width="3000" Height="300" Calculated="1" Text="Avg(price)" Name="f4"/>
        </Os>
      </SectionFooter>
    </Group>
  </Groups>
</Report>
)XML";

QByteArray DataSet(int nRows)
{
    QByteArray data = R"({"fields":[{"name":"id","type":3},{"name":"Region","type":0},{"name":"City","type":0},)"
                      R"({"name":"amount","type":1},{"name":"qty","type":3},{"name":"price","type":1},)"
                      R"({"name":"f6","type":0},{"name":"f7","type":0},{"name":"f8","type":0},)"
                      R"({"name":"f9","type":0}],"datas":[)";
    for (int i = 0; i < nRows; ++i) {
        if (i > 0)
            data += ',';
        data += QStringLiteral(R"([%1,"R%2","C%3",%4.5,%5,%6.25,"text %1","more %2","x","y"])")
                    .arg(i)
                    .arg(i % 10, 2, 10, QLatin1Char('0'))
                    .arg((i / 10) % 100, 3, 10, QLatin1Char('0'))
                    .arg(i % 997)
                    .arg(i % 13)
                    .arg(i % 7)
                    .toUtf8();
    }
    data += "]}";
    return data;
}

}  // namespace

int main(int argc, char* argv[])
{
    return RunLayoutBenchmark(argc, argv, {"bench_groups", kTemplate, DataSet, 6, 2.0, 0});
}

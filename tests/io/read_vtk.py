"""Reads Aerostep's VTK files with VTK's own reader and prints what it sees.

  read_vtk.py vti FILE   the grid, the field data and every cell value
  read_vtk.py pvd FILE   each data set of the collection, read in turn

Doubles are printed as hexadecimal floats, so that the caller compares bits.
Exit status 77 when the vtk module is missing.
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

try:
    from vtkmodules.vtkIOXML import vtkXMLImageDataReader
except ImportError:
    print("no vtk module")
    sys.exit(77)


def read(path):
    reader = vtkXMLImageDataReader()
    reader.SetFileName(str(path))
    reader.Update()
    data = reader.GetOutput()
    if reader.GetErrorCode() != 0 or data is None or data.GetNumberOfCells() == 0:
        print("unreadable", path)
        sys.exit(1)
    return data


def field(data, name):
    a = data.GetFieldData().GetAbstractArray(name)
    if a is None:
        return None
    if a.IsA("vtkStringArray"):
        return a.GetValue(0)
    return a.GetTuple1(0)


def main():
    mode, path = sys.argv[1], Path(sys.argv[2])
    if mode == "vti":
        data = read(path)
        print("dims", *data.GetDimensions())
        print("spacing", *[float(s).hex() for s in data.GetSpacing()])
        fd = data.GetFieldData()
        for i in range(fd.GetNumberOfArrays()):
            a = fd.GetAbstractArray(i)
            value = field(data, a.GetName())
            text = value.encode().hex() if isinstance(value, str) else float(value).hex()
            print("field", a.GetName(), a.GetDataTypeAsString().replace(" ", "_"), text)
        cd = data.GetCellData()
        for i in range(cd.GetNumberOfArrays()):
            a = cd.GetArray(i)
            n, m = a.GetNumberOfTuples(), a.GetNumberOfComponents()
            print("array", a.GetName(), a.GetDataTypeAsString().replace(" ", "_"), n, m)
            for t in range(n):
                print(" ".join(float(x).hex() for x in a.GetTuple(t)))
    else:
        root = ET.parse(path).getroot()
        for ds in root.iter("DataSet"):
            data = read(path.parent / ds.get("file"))
            print("dataset", float(ds.get("timestep")).hex(), float(field(data, "TimeValue")).hex(),
                  int(field(data, "Jt")), data.GetNumberOfCells())


main()

#pragma once
// Small helpers for talking UNO: strings, property lists, file URLs, and turning a UNO failure
// into the OfficeError that leaves the layer.
#include "office/Failure.h"
#include "office/LibreOffice.h"

#include <QString>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <initializer_list>
#include <vector>

namespace office {

namespace css = com::sun::star;

inline rtl::OUString ToOU(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

inline QString FromOU(const rtl::OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

inline css::beans::PropertyValue Prop(const char* name, const css::uno::Any& value) {
    css::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

css::uno::Sequence<css::beans::PropertyValue> Props(std::initializer_list<css::beans::PropertyValue> list);

// The office's text for a failure, without the source location some builds append.
QString Description(const css::uno::Exception& e);

// The file URL of a path (made absolute). Raises for a path that has none.
QString FileUrl(const QString& path);

// The local path of a file URL (the URL itself when it is none).
QString LocalPath(const QString& url);

// The kind of failure for the UNO exception being handled while the office was busy with
// `operation` (call only inside a catch block).
Failure CurrentFailure(Operation operation);

// Makes the UNO runtime ready to hand a failed call's exception to the thread that made the call,
// before two threads can need that at once (see Uno.cpp). Call before the first call to the office.
void PrepareExceptionHandOver();

// The cells of every table reachable from `body`, nested ones included (at most 10000 texts).
std::vector<css::uno::Reference<css::text::XText>> TableCellsOf(const css::uno::Reference<css::text::XText>& body);

} // namespace office

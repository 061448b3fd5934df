/*
 * Builds the whole page as one string by joining the constant head, the numbers, the escaped cell
 * style and the fragment in document order. The pieces are cut in the middle of tags, so each one
 * relies on the text just before it.
 */
#include "Manager/HtmlImageDocument.h"

namespace {

// Ends inside the row's opening tag, right after the quote of its height attribute, so nHeight
// must be the next thing appended. The overflow rules on every element keep scroll bars out of the
// rendered picture.
const char kHead[] =
    "<!DOCTYPE html><html><head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'/>"
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge,chrome=1\" /><style type='text/css'>"
    "html,body,h1,h2,h3,h4,h5,h6,div,dl,dt,dd,ul,ol,li,p,blockquote,pre,hr,figure,table,caption,th,td,form,"
    "fieldset,legend,input,button,textarea,menu{margin:0;padding:0}"
    "header,footer,section,article,aside,nav,hgroup,address,figure,figcaption,menu,details{display:block}"
    "table{border-collapse:collapse;border-spacing:0}caption,th{text-align:left;font-weight:normal}"
    "html,body,fieldset,img,iframe,abbr{border:0}i,cite,var,address,dfn{font-style:normal}"
    "[hidefocus],summary{outline:0}li{list-style:none}h1,h2,h3,h4,h5,h6,small{font-size:100%}"
    "sup,sub{font-size:83%}pre,code,kbd,samp{font-family:inherit}q:before,q:after{content:none}"
    "textarea{overflow:auto;resize:none}label,summary{cursor:default}a,button{cursor:pointer}"
    "h1,h2,h3,h4,h5,h6,strong,b{font-weight:bold}del,ins,u,s,a:hover{text-decoration:none}"
    "body{background:#fff}a:hover{color:#333}*{overflow-x:hidden;overflow-y:hidden}"
    "div{font-family:sans-serif;font-size:16px;}.er-htmlshow p{font-size:16px;font-family:sans-serif;}"
    "</style></head><body><table style=\"table-layout:fixed;margin:0px;padding:0px;display:table;"
    "border-spacing:0px;border-collapse:collapse;border:0px none;\"><tbody><tr height=\"";

}  // namespace

QString HtmlImageDocument(long nHeight, long nWidth, long nMaxHeight, const QString& strCellStyle,
                          const QString& strHtml)
{
    // A height of 40 completes the row tag as height="40". The fragment goes in as markup, because
    // escaping it would show its tags as text. The row has no end tag, which HTML permits: the
    // parser closes it at the end of the table body.
    return QLatin1String(kHead) + QString::number(nHeight)
           + QLatin1String("\"><td class=\"er-htmlshow\" style=\"display:table-cell;overflow: hidden;")
           + strCellStyle.toHtmlEscaped() + QLatin1String("\"><div style=\"font-size:100%;")
           + QLatin1String("width:") + QString::number(nWidth) + QLatin1String("px;max-height:")
           + QString::number(nMaxHeight) + QLatin1String("px;") + QLatin1String("\">") + strHtml
           + QLatin1String("</div></td></tbody></table></body></html>");
}
